/*
 * Loads and saves the settings record as one file in the trail's directory; both go through url(),
 * so they share one path.
 */
#include "VantorCore/NetTrail/NetTrailSettings.hpp"

#include "VantorCore/NetTrail/NetTrailFiles.hpp"

std::filesystem::path NetTrailSettings::url() { return NetTrailFiles::directory() / "settings.json"; }

NetTrailSettings NetTrailSettings::load() { return NetTrailFiles::read<NetTrailSettings>(url()).value_or(NetTrailSettings{}); }

void NetTrailSettings::save() const { NetTrailFiles::write(*this, url()); }
