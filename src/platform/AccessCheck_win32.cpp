// SPDX-License-Identifier: MIT
#include "platform/AccessCheck.h"

#include "platform/AppendSpace.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/FreeSpaceMemo.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "platform/IoError.h"
#include "platform/Win32Support.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace quillmark {

using win32::SystemPath;

namespace {

// The security identifier of this process's user, as the bytes of a SID; empty when the system
// does not tell it.
std::vector<unsigned char> ThisUsersSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // TOKEN_USER holds a pointer: the buffer is aligned for one.
    std::vector<void*> buffer((size + sizeof(void*) - 1) / sizeof(void*) + 1);
    std::vector<unsigned char> sid;
    if (size != 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        if (::IsValidSid(user)) {
            const auto* bytes = static_cast<const unsigned char*>(user);
            sid.assign(bytes, bytes + ::GetLengthSid(user));
        }
    }
    ::CloseHandle(token);
    return sid;
}

// Whether this process's user owns the file; nothing when the system does not tell (a file
// system without owners, such as FAT, or a file whose owner this user may not read).
//
// Under Wine only the owner may change a file's read-only attribute or set its times, as Linux lets
// only the owner chmod a file or set its times to given ones: Wine reports the owner of another
// Unix user's file as S-1-5-7 (anonymous), the user's own as the token's user. An open for
// FILE_WRITE_ATTRIBUTES is no test there: Wine grants it on another user's file and refuses it on
// the user's own read-only file, whose attribute the user may clear; nor is AccessCheck against the
// file's access list, which Wine makes from the file's mode (no write right on any read-only
// file, a write right on another user's writable one). Real Windows decides both by the access
// list (FILE_WRITE_ATTRIBUTES, whoever owns the file); the owner is what the stage tests under.
std::optional<bool> OwnedByThisUser(const std::wstring& systemPath)
{
    static const std::vector<unsigned char> self = ThisUsersSid();
    if (self.empty())
        return std::nullopt;
    DWORD needed = 0;
    ::GetFileSecurityW(systemPath.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0)
        return std::nullopt;
    std::vector<void*> descriptor(needed / sizeof(void*) + 1);
    if (!::GetFileSecurityW(systemPath.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
        return std::nullopt;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || owner == nullptr || !::IsValidSid(owner))
        return std::nullopt;
    return ::EqualSid(owner, const_cast<unsigned char*>(self.data())) != 0;
}

// Where the system does not tell the owner, the change is taken to be allowed: the run tells.
bool OwnerMayChange(const std::wstring& systemPath)
{
    return OwnedByThisUser(systemPath).value_or(true);
}

} // namespace

Refusal OpenRefusal(const std::string& path, bool forWriting, bool clearingReadOnly)
{
    const std::wstring systemPath = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return win32::ErrorText(::GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "not a regular file";
    const bool readOnly = forWriting && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // The clearing fails quietly where this user may not change the attribute, and the open then
    // meets it.
    if (readOnly && !(clearingReadOnly && OwnerMayChange(systemPath)))
        return "the file is read-only";
    // Windows has no access test without an open; an open without a write changes nothing. A
    // read-only file cannot be opened for writing before its attribute is cleared (which the
    // removal does by the path), so it is only opened for reading here. File's own open, so that
    // its answer is the one the work's open will meet.
    try {
        if (forWriting && !readOnly)
            File::OpenExisting(path);
        else
            File::OpenForReading(path);
    } catch (const IoError& error) {
        return error.reason();
    }
    return {};
}

Refusal OpenRefusal(const std::string& path, const PathKind& /*kind*/, bool forWriting, bool clearingReadOnly)
{
    // The attributes alone do not tell what the open meets here (access lists, sharing).
    return OpenRefusal(path, forWriting, clearingReadOnly);
}

Refusal CreateRefusal(const std::string&)
{
    // Only an access list could refuse it, and the creation itself is the one test of that.
    return {};
}

Refusal RenameRefusal(const std::string&, const std::string& newName)
{
    // NTFS, FAT with long names and exFAT take 255 UTF-16 units; the rename's failure is told by
    // its errno text.
    constexpr std::size_t kLongestName = 255;
    if (Utf8ToUtf16(newName).size() > kLongestName)
        return std::strerror(ENAMETOOLONG);
    // A folder's read-only attribute does not refuse renames in it; only its access list could,
    // and the rename itself is the one test of that.
    return {};
}

namespace {

// The cluster size of the disk that holds the folder, asked of the disk's root once for each
// folder in a row (a batch's files are mostly in a few): two more calls that name a path, each a
// round trip to the Wine server, where it is the same answer for every file of the folder.
std::mutex gClusterLock;
std::wstring gClusterFolder;
std::int64_t gClusterBytes = 0;

bool ClusterBytesOf(const std::wstring& folder, std::int64_t& clusterBytes)
{
    const std::lock_guard<std::mutex> hold(gClusterLock);
    if (folder != gClusterFolder) {
        wchar_t root[MAX_PATH + 1] = {};
        DWORD sectorsPerCluster = 0;
        DWORD bytesPerSector = 0;
        DWORD freeClusters = 0;
        DWORD clusters = 0;
        if (!::GetVolumePathNameW(folder.c_str(), root, MAX_PATH) ||
            !::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
            return false;
        gClusterFolder = folder;
        gClusterBytes = static_cast<std::int64_t>(sectorsPerCluster) * bytesPerSector;
    }
    clusterBytes = gClusterBytes;
    return true;
}

// The disk's numbers for the file at systemPath: the free bytes this user may take, asked of the
// file's own folder, which any folder of the disk answers for (a disk mounted in a folder
// included); the cluster size only of the disk's root. False where the system does not tell.
bool AskDisk(const std::wstring& systemPath, std::uint64_t& freeBytes, std::int64_t& clusterBytes)
{
    std::wstring folder = systemPath.substr(0, systemPath.find_last_of(L"\\/") + 1);
    ULARGE_INTEGER available{};
    if (folder.empty() || !::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr) ||
        !ClusterBytesOf(folder, clusterBytes))
        return false;
    freeBytes = available.QuadPart;
    return true;
}

// SpaceRefusal's rule, once the file's size and allocation and the disk's numbers are known.
SpaceAnswer SpaceFor(const FILE_STANDARD_INFO& info, std::int64_t bytes, std::uint64_t takenBefore,
                     std::uint64_t available, std::int64_t clusterBytes)
{
    const FileAllocation file{info.EndOfFile.QuadPart, info.AllocationSize.QuadPart, clusterBytes};
    const std::uint64_t freeBytes = available > takenBefore ? available - takenBefore : 0;
    const std::uint64_t needed = NewBlockBytes(file, bytes);
    if (!AppendNeedsMoreSpace(file, bytes, freeBytes))
        return {{}, needed};
    return {SystemErrorText(ERROR_DISK_FULL), needed};
}

SpaceAnswer SpaceOnDisk(const std::wstring& systemPath, const FILE_STANDARD_INFO& info, std::int64_t bytes,
                        std::uint64_t takenBefore)
{
    std::uint64_t available = 0;
    std::int64_t clusterBytes = 0;
    if (!AskDisk(systemPath, available, clusterBytes))
        return {};
    return SpaceFor(info, bytes, takenBefore, available, clusterBytes);
}

// The file's size and allocation, asked of its open handle; false for a folder or where the
// system does not tell.
bool StandardInfoOf(const File& file, FILE_STANDARD_INFO& info)
{
    return ::GetFileInformationByHandleEx(static_cast<HANDLE>(file.descriptor()), FileStandardInfo, &info,
                                          sizeof info) != 0 &&
           !info.Directory;
}

bool FitsInTheFilesClusters(const FILE_STANDARD_INFO& info, std::int64_t bytes)
{
    return bytes <= 0 || info.EndOfFile.QuadPart + bytes <= info.AllocationSize.QuadPart;
}

} // namespace

SpaceAnswer SpaceRefusal(const std::string& path, std::int64_t bytes, std::uint64_t takenBefore)
{
    const std::wstring systemPath = SystemPath(path);
    FILE_STANDARD_INFO info{};
    {
        // The open for attributes moves the file's access time (Wine at least): it is set back.
        const AccessTimeKept kept(path);
        const HANDLE handle = ::CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return {};
        const bool known = ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) != 0;
        ::CloseHandle(handle);
        if (!known || info.Directory)
            return {};
    }
    return SpaceOnDisk(systemPath, info, bytes, takenBefore);
}

SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, std::uint64_t takenBefore)
{
    // Asked of the open handle, which opens nothing more; the disk only where the clusters the
    // file has cannot take the bytes.
    FILE_STANDARD_INFO info{};
    if (!StandardInfoOf(file, info) || FitsInTheFilesClusters(info, bytes))
        return {};
    return SpaceOnDisk(SystemPath(file.path()), info, bytes, takenBefore);
}

SpaceAnswer SpaceRefusal(const File& file, std::int64_t bytes, FreeSpaceMemo& memo, std::uint64_t device)
{
    FILE_STANDARD_INFO info{};
    if (!StandardInfoOf(file, info) || FitsInTheFilesClusters(info, bytes))
        return {};
    if (const std::optional<std::uint64_t> taken =
            memo.Take(device, info.EndOfFile.QuadPart, info.AllocationSize.QuadPart, bytes))
        return {{}, *taken};
    std::uint64_t available = 0;
    std::int64_t clusterBytes = 0;
    if (!AskDisk(SystemPath(file.path()), available, clusterBytes))
        return {};
    const SpaceAnswer answer = SpaceFor(info, bytes, 0, available, clusterBytes);
    memo.Told(device, available, clusterBytes, !answer.refusal ? answer.newBytes : 0);
    return answer;
}

namespace {

FILETIME AsFileTime(std::uint64_t value)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

std::uint64_t AsNumber(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

// GetFileAttributesExW opens nothing.
AccessTimeKept::AccessTimeKept(std::string path) : path_(std::move(path))
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    known_ = ::GetFileAttributesExW(SystemPath(path_).c_str(), GetFileExInfoStandard, &data) != 0;
    accessed_ = AsNumber(data.ftLastAccessTime);
}

AccessTimeKept::~AccessTimeKept()
{
    if (!known_)
        return;
    const std::wstring systemPath = SystemPath(path_);
    WIN32_FILE_ATTRIBUTE_DATA now{};
    if (!::GetFileAttributesExW(systemPath.c_str(), GetFileExInfoStandard, &now) ||
        AsNumber(now.ftLastAccessTime) == accessed_)
        return;
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const FILETIME accessed = AsFileTime(accessed_);
    ::SetFileTime(handle, nullptr, &accessed, nullptr);
    ::CloseHandle(handle);
}

// The open for writing carries the right to set the times, but Wine sets them as Linux does, for
// the file's owner alone (OwnedByThisUser), and SetFileTime then fails with "access denied".
Refusal TimesRefusal(const std::string& path)
{
    return OwnerMayChange(SystemPath(path)) ? std::string() : win32::ErrorText(ERROR_ACCESS_DENIED);
}

Refusal TimesRefusal(const File& file)
{
    return TimesRefusal(file.path());
}

} // namespace quillmark
