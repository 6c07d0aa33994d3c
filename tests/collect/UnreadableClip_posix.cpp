/*
 * Denies all permissions on the clip, then forks a child that drops its capabilities to bypass
 * them and runs CheckClip. The condition travels back as the child's exit code, so it must fit in
 * 8 bits and differ from kNoCapabilityChange.
 */
#include "UnreadableClip.h"

#include "TestTree.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace orvalen {
namespace {

// The child's exit code when it could not give up the access override.
constexpr int kNoCapabilityChange = 100;

} // namespace

ClipCondition CheckClipWhileUnreadable(const std::u16string& path) {
    namespace fs = std::filesystem;
    fs::permissions(HostPathOf(path), fs::perms::none);
    const pid_t child = ::fork();
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        // Reading the current sets first lets capset change just two bits and keep the rest.
        if (::syscall(SYS_capget, &header, data) != 0) ::_exit(kNoCapabilityChange);
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (::syscall(SYS_capset, &header, data) != 0) ::_exit(kNoCapabilityChange);
        ::_exit(static_cast<int>(CheckClip(path).condition));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Restored before the status is judged, so the file is accessible to its owner again even when
    // this throws.
    fs::permissions(HostPathOf(path), fs::perms::owner_read | fs::perms::owner_write);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kNoCapabilityChange) {
        throw std::runtime_error("the check without the access override did not run");
    }
    return static_cast<ClipCondition>(WEXITSTATUS(status));
}

} // namespace orvalen
