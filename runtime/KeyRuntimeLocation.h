#pragma once
// Which file is loaded as the key runtime, decided from module file names: its name and its
// place under the install root, the two candidates in the order they are looked at, and the
// choice between them. The one rule for the dialog and for KeyvaneDiag. Plain C++ on UTF-16
// text: what the system says (the module names, their long forms, whether an entry exists) is
// asked through the caller's functions.
#include <cstddef>
#include <functional>
#include <string>

#include "runtime/AppPathWalk.h"

inline constexpr char16_t kKeyRuntimeFileName[] = u"liblthasp.dll";
inline constexpr char16_t kKeyRuntimeUnderInstallRoot[] = u"application\\dlls\\x64\\liblthasp.dll";

// MAX_PATH, in UTF-16 units with the terminating NUL. The programs declare no long-path
// awareness: on Windows a path of this many units or more can be neither read whole into the
// programs' buffers, nor tested for, loaded or started (CreateProcessW) as it stands.
inline constexpr std::size_t kPathLimit = 260;

// A module's file name as the system gave it.
struct ModulePath {
    std::u16string path; // when cut, the units that fitted the buffer
    bool cut = false;    // longer than the buffer of kPathLimit units, so not the whole name
};

// What the locator asks the system.
struct KeyRuntimeSystem {
    // ExeDir: the executable's file name; any other kind: that of the module that holds the
    // locator's code (the executable, unless the locator is linked into a library).
    std::function<ModulePath(PathKind)> moduleFileName;
    // The path with its short (8.3) names in their long form, where that fits kPathLimit;
    // otherwise the path as given.
    std::function<std::u16string(const std::u16string&)> longForm;
    // A file-system entry of any kind (a folder too) lies at the path.
    std::function<bool(const std::u16string&)> entryExists;
};

// The directory of the executable (ExeDir) or the install root above the module that holds the
// locator (any other kind), ending in one backslash; empty when it cannot be told: also when
// the module's file name is empty, cut, or not fully qualified (a directory cut out of a longer
// path, or taken from a path the loader would search for, such as Wine's "UNC\server\share\...",
// is not where the program lives).
std::u16string KeyRuntimeDirectory(PathKind kind, const KeyRuntimeSystem& system);

// Which places are looked at: as the dialog does, the install root only when nothing exists
// beside the executable; or both, for a report of each.
enum class KeyRuntimeLookup {
    AsTheDialog,
    BothPlaces,
};

struct KeyRuntimeCandidate {
    std::u16string path;   // empty when its directory cannot be told, or it was not looked at
    bool tooLong = false;  // kPathLimit units or more: Windows can neither test for it nor load it
    bool exists = false;   // an entry lies there; false also where it was not tested
};

struct KeyRuntimeLocation {
    KeyRuntimeCandidate besideExecutable;
    KeyRuntimeCandidate underInstallRoot; // as the dialog looks: formed only when nothing exists beside
    std::u16string chosen;                // the path handed to the loader; empty: nothing to load
    bool besideChosen = false;            // the one beside the executable, which exists, is chosen
};

// The candidates and the choice: beside the executable when an entry exists there, else under
// the install root, which is not tested for (the loader is handed it; when it exists but cannot
// be loaded, nothing else is tried). A candidate is its directory followed by its tail with no
// separator between them, and none when the directory cannot be told: only fully qualified
// paths are ever chosen, so that neither the current directory nor PATH can decide.
KeyRuntimeLocation LocateKeyRuntimeWith(const KeyRuntimeSystem& system, KeyRuntimeLookup lookup);
