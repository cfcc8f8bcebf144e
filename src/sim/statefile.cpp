/*
 * Reads a whole file and sorts the outcome into loaded, missing (no file yet) or failed, using
 * readFile's missing flag.
 */
#include "sim/statefile.h"

#include "base/files.h"

namespace cid::sim {

FileRead readWholeFile(const std::string &path, Bytes &bytes, std::string &error)
{
    bool missing = false;
    if (readFile(path, bytes, error, &missing))
        return FileRead::Loaded;
    return missing ? FileRead::Missing : FileRead::Failed;
}

}  // namespace cid::sim
