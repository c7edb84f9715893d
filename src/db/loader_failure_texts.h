#pragma once

#include <string>

#include "db/counted_file.h"
#include "platform/file_path.h"

namespace vardeck {

// What the user reads when dets.dir or links.dir cannot be read: "File not
// found", "File access denied", "I/O error %d", "Read beyond end of file" or
// "Range check error".
std::string DirectoryReadFailureText(const CountedRead& read);

// What the user reads when a detector, link or section member file exists but
// cannot be read: "Cannot open file <name as built>", "Read beyond end of file"
// or "I/O error %d".
std::string DataFileFailureText(const CountedRead& read, const FilePath& file);

}  // namespace vardeck
