/*
 * Passes picture files on to PngCodec. LoadAsset first has Resources turn the relative name into a
 * path, then takes the same way as Load.
 */
#include "engine/render/PictureIO.h"

#include "engine/platform/Resources.h"
#include "engine/render/PngCodec.h"

namespace bd::engine {

std::shared_ptr<Picture> PictureIO::Load(const std::string& path) { return PngCodec::Load(path); }

std::shared_ptr<Picture> PictureIO::LoadAsset(const std::string& relative) { return Load(Resources::PathOf(relative)); }

bool PictureIO::SavePng(const Picture& picture, const std::string& path) { return PngCodec::Save(picture, path); }

}  // namespace bd::engine
