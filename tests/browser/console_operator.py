#!/usr/bin/python3
"""The operator's round in the console, in real headless Chromium: log in, find the player by
e-mail, approve that player's pending payout, see it paid in the player's ledger, and save a
screenshot of the overview. Exits 0 when every step held, 1 with the failed step otherwise."""
import argparse
import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as seen
from selenium.webdriver.support.ui import WebDriverWait


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,1100",
                 "--user-data-dir=" + profile):
        options.add_argument(flag)
    # Chromium's own sandbox cannot start as root; anyone else keeps it.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--base", required=True, help="http://127.0.0.1:PORT")
    parser.add_argument("--email", required=True, help="the player's e-mail")
    parser.add_argument("--screenshot", required=True)
    args = parser.parse_args()
    password = os.environ.get("BD_OPERATOR_PASSWORD", "")
    check(password, "BD_OPERATOR_PASSWORD is not set")

    profile = tempfile.mkdtemp(prefix="bd-chromium-")
    driver = browser(profile)
    try:
        driver.set_page_load_timeout(30)
        driver.get(args.base + "/admin/")
        check(driver.current_url.endswith("/admin/login"), "an anonymous visit goes to the log-in page")
        driver.find_element(By.ID, "password").send_keys(password)
        driver.find_element(By.ID, "login").click()
        # A click starts the form's navigation; wait for the page it leads to.
        wait = WebDriverWait(driver, 20)
        wait.until(seen.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Overview"))

        driver.get(args.base + "/admin/players")
        box = driver.find_element(By.NAME, "q")
        box.send_keys(args.email)
        box.submit()
        wait.until(seen.url_contains("q="))
        rows = [r for r in driver.find_elements(By.CSS_SELECTOR, "tbody tr") if args.email in r.text]
        check(len(rows) == 1, "one player has the e-mail " + args.email)
        rows[0].find_element(By.CSS_SELECTOR, "a").click()
        wait.until(seen.url_contains("/admin/player?id="))
        player_url = driver.current_url
        page = driver.find_element(By.TAG_NAME, "main").text
        check("payout_hold" in page, "the player's ledger holds the payout")
        player_id = player_url.split("id=")[-1]

        driver.get(args.base + "/admin/payouts")
        mine = [r for r in driver.find_elements(By.CSS_SELECTOR, "tbody tr")
                if ("#" + player_id + " ") in r.text and r.find_elements(By.CSS_SELECTOR, "button[id^=approve-]")]
        check(len(mine) == 1, "the player's payout waits for a decision")
        mine[0].find_element(By.CSS_SELECTOR, "button[id^=approve-]").click()
        wait.until(seen.presence_of_element_located((By.CLASS_NAME, "notice")))
        check("The payout is marked paid." in driver.find_element(By.CLASS_NAME, "notice").text, "approved")

        driver.get(player_url)
        ledger = [r.text for r in driver.find_elements(By.CSS_SELECTOR, "tbody tr")]
        check(any("payout_paid" in r for r in ledger), "the ledger notes the payout sent")
        check(any("payout_hold" in r and "paid" in r.split("payout_hold")[-1] for r in ledger),
              "the ledger shows the held payout as paid")
        check("ok" in driver.find_element(By.CSS_SELECTOR, "main p .badge").text, "the ledger sums to the balance")

        driver.get(args.base + "/admin/")
        check(driver.find_elements(By.CSS_SELECTOR, "svg rect"), "the overview draws its chart")
        driver.save_screenshot(args.screenshot)
        print("operator round done; screenshot at " + args.screenshot)
        return 0
    except Exception as error:  # the failed step, for the test's log
        print("operator round failed: %s (at %s)" % (error, driver.current_url))
        return 1
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
