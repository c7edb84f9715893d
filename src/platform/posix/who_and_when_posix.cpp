/*
 * Gives the current time, the effective user and the host as text.
 */
#include "platform/who_and_when.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <ctime>

namespace vardeck {

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string UserName() {
    const uid_t uid = geteuid();
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with found null, so both are tested before falling back to
    // the number.
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string HostName() {
    // The last byte stays zero, so a name cut short still ends.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

}  // namespace vardeck
