#include "runtime/KeyRuntimeLocation.h"

namespace {

KeyRuntimeCandidate CandidateIn(const std::u16string& directory, const char16_t* tail)
{
    KeyRuntimeCandidate candidate;
    if (!directory.empty()) {
        candidate.path = directory + tail;
        candidate.tooLong = candidate.path.size() >= kPathLimit;
    }
    return candidate;
}

bool ExistsAt(KeyRuntimeCandidate& candidate, const KeyRuntimeSystem& system)
{
    candidate.exists = !candidate.path.empty() && system.entryExists(candidate.path);
    return candidate.exists;
}

} // namespace

std::u16string KeyRuntimeDirectory(PathKind kind, const KeyRuntimeSystem& system)
{
    const ModulePath name = system.moduleFileName(kind);
    // Only a full path is expanded: a relative one would be looked up from the current directory.
    if (name.path.empty() || name.cut || !IsFullyQualifiedPath(name.path)) {
        return {};
    }
    return AppPathFromModulePath(kind, system.longForm(name.path));
}

KeyRuntimeLocation LocateKeyRuntimeWith(const KeyRuntimeSystem& system, KeyRuntimeLookup lookup)
{
    KeyRuntimeLocation location;
    location.besideExecutable = CandidateIn(KeyRuntimeDirectory(ExeDir, system), kKeyRuntimeFileName);
    location.besideChosen = ExistsAt(location.besideExecutable, system);
    if (location.besideChosen) {
        location.chosen = location.besideExecutable.path;
        if (lookup == KeyRuntimeLookup::AsTheDialog) {
            return location;
        }
    }
    location.underInstallRoot = CandidateIn(KeyRuntimeDirectory(InstallRoot, system), kKeyRuntimeUnderInstallRoot);
    if (lookup == KeyRuntimeLookup::BothPlaces) {
        ExistsAt(location.underInstallRoot, system);
    }
    if (!location.besideChosen) {
        location.chosen = location.underInstallRoot.path;
    }
    return location;
}
