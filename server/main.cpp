// bladeduel-server: the reference game server and analytics back end.
#include <csignal>
#include <cstdio>

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "GameServer.h"
#include "db/Database.h"
#include "pg/PgConnection.h"
#include "accounts/PasswordHasher.h"
#include "util/Crypto.h"
#include "util/FileLimit.h"
#include "replay/ReplayWorker.h"

// Runs as a replay worker, as a password hashing tool or as the server, which works until SIGINT
// or SIGTERM. Returns 0 after a normal stop or a printed hash, 1 when the server cannot start and
// 2 when no password could be hashed.
int main(int argc, char** argv) {
  // Comes before option parsing, because a worker run has its own arguments and needs none of the
  // server setup below.
  if (bd::server::ReplayWorker::Requested(argc, argv)) return bd::server::ReplayWorker::Run();
  bd::server::Database::SetServerOpener(bd::server::PgOpener());
  bd::server::ServerOptions options;
  options.host = "0.0.0.0";
  options.port = 8080;
  CLI::App app{"Bladeduel reference game server and analytics back end"};
  app.add_option("--port", options.port, "TCP port (0: any free port)")->check(CLI::Range(0, 65535));
  app.add_option("--host", options.host, "address to listen on");
  app.add_option("--db", options.dbPath,
                 "SQLite database file (created if missing), or a PostgreSQL database shared by several "
                 "instances: postgresql://USER@HOST:PORT/NAME or libpq's \"host=... dbname=...\"");
  app.add_option("--config", options.configPath, "JSON config: secrets, rooms, shop, grants, house rules");
  app.add_option("--tls-cert", options.tlsCertPath, "PEM certificate chain: serve HTTPS (with --tls-key)")
      ->check(CLI::ExistingFile);
  app.add_option("--tls-key", options.tlsKeyPath, "PEM private key of the certificate")->check(CLI::ExistingFile);
  app.add_flag("--insecure-http", options.insecureHttp,
               "serve plain HTTP on an address other than loopback (only behind a TLS proxy)");
  app.add_flag("--maintenance", options.maintenance, "answer every request with code 1 (maintenance)");
  app.add_flag("--quiet", options.quiet, "log warnings and errors only");
  bool hashPassword = false;
  app.add_flag("--hash-password", hashPassword,
               "read an operator password from standard input, print its hash for admin.password_hash, exit");
  // The macro returns from main on a bad option or --help; the option variables hold the user's
  // values only after it.
  CLI11_PARSE(app, argc, argv);

  if (hashPassword) {
    std::string password;
    // Takes the first line without its newline; input that is already at its end leaves the
    // password empty and is refused below.
    std::getline(std::cin, password);
    if (password.empty() || !bd::server::Crypto::Init()) {
      std::fprintf(stderr, "bladeduel-server: give a non-empty password on standard input\n");
      return 2;
    }
    std::printf("%s\n", bd::server::PasswordHasher(0, 0).Hash(password).c_str());
    return 0;
  }

  // Signals are taken by sigwait on this thread, so block them before any server thread exists.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads started later inherit this mask. A signal that arrives while Start is still running
  // stays pending until sigwait takes it, so it leads to Stop instead of killing the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Each open connection is a file; the default soft limit would cap them near a thousand.
  bd::server::FileLimit::RaiseToHard();
  bd::server::GameServer server;
  if (!server.Start(options)) {
    std::fprintf(stderr, "bladeduel-server: %s\n", server.LastError().c_str());
    return 1;
  }
  // Prints the server's own port, not the option: with --port 0 the option does not say which port
  // was chosen.
  std::printf("bladeduel-server listening on %s:%d\n", options.host.c_str(), server.Port());
  // Output to a pipe or file is buffered, so without the flush the line could stay unseen while
  // sigwait blocks.
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  std::fprintf(stderr, "bladeduel-server: signal %d, shutting down\n", received);
  server.Stop();
  return 0;
}
