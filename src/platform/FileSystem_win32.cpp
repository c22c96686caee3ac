// SPDX-License-Identifier: MIT
#include "platform/FileSystem.h"

#include "platform/IoError.h"
#include "platform/Win32Support.h"
#include "text/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace quillmark {

using win32::SystemPath;

std::optional<FileAttributes> GetFileAttributes(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return attributes;
}

void SetFileAttributes(const std::string& path, FileAttributes attributes)
{
    if (::SetFileAttributesW(SystemPath(path).c_str(), attributes) == 0)
        throw IoError("set the attributes of", path, static_cast<int>(::GetLastError()));
}

bool IsReadOnly(FileAttributes attributes)
{
    return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool IsArchiveOnly(FileAttributes attributes)
{
    return attributes == FILE_ATTRIBUTE_ARCHIVE;
}

void SetArchiveOnly(const std::string& path)
{
    SetFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
}

void SetArchiveOnly(const std::string& path, FileAttributes current, const WalkRoot* /*walked*/)
{
    // A call less a file where it is so already, as most files are (under Wine some 0.2 ms).
    if (IsArchiveOnly(current))
        return;
    SetArchiveOnly(path);
}

namespace {

// The errno value that says what a failed rename's Windows error says, for callers that tell a
// taken name from other failures on both systems.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}

} // namespace

namespace win32 {

namespace {

// The file's number on its volume (FileInternalInformation), from the file's own status. ntdll has
// the call on every Windows; it is looked up, so that the programs import nothing from ntdll.
bool FileNumberOf(HANDLE handle, std::uint64_t& number)
{
    struct IoStatus {
        LONG_PTR status;
        ULONG_PTR information;
    };
    using Query = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    static const Query query = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll == nullptr ? nullptr
                                : reinterpret_cast<Query>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtQueryInformationFile")));
    }();
    LARGE_INTEGER index {};
    IoStatus status {};
    if (query == nullptr || query(handle, &status, &index, sizeof index, kFileInternalInformation) < 0)
        return false;
    number = static_cast<std::uint64_t>(index.QuadPart);
    return true;
}

// The serial number of the volume that holds the open file, asked of the system once for each
// folder its files are in (the folder of the file's final path, links resolved: every file of a
// folder is on the folder's volume). Under Wine every question about a volume goes to its mount
// manager, another process, at a dozen server round trips: asked for every file, it was the
// largest part of a small file's tag.
std::mutex gVolumeLock;
std::wstring gVolumeFolder;  // the last folder asked about, and its volume's serial number
DWORD gVolumeSerial = 0;

bool VolumeSerialOf(HANDLE handle, DWORD& serial, const std::wstring* finalPath)
{
    std::wstring path;
    if (finalPath != nullptr && !finalPath->empty()) {
        path = *finalPath;
    } else {
        path.assign(MAX_PATH, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= path.size())
            return false;  // Wine tells no final path past MAX_PATH
        path.resize(length);
    }
    const std::size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos)
        return false;
    path.resize(separator + 1);
    const std::lock_guard<std::mutex> hold(gVolumeLock);
    if (path != gVolumeFolder) {
        // Asked of this file, as every file's was before: GetVolumeInformationW on the volume's
        // root would tell the same number, but Wine complains on the error output there where
        // the user may not read the disk's device.
        BY_HANDLE_FILE_INFORMATION info {};
        if (!::GetFileInformationByHandle(handle, &info))
            return false;
        gVolumeFolder = path;
        gVolumeSerial = info.dwVolumeSerialNumber;
    }
    serial = gVolumeSerial;
    return true;
}

} // namespace

FileIdentity IdentityOfHandle(HANDLE handle, bool& known, const std::wstring* finalPath)
{
    FileIdentity identity;
    // Asked of the file's own status, three questions where GetFileInformationByHandle asks the
    // volume's serial number of the system each time (see VolumeSerialOf), which it still answers
    // where a final path cannot be told.
    FILE_STANDARD_INFO standard {};
    FILE_BASIC_INFO basic {};
    std::uint64_t number = 0;
    DWORD serial = 0;
    if (::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
        ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) && FileNumberOf(handle, number) &&
        VolumeSerialOf(handle, serial, finalPath)) {
        known = true;
        identity.device = serial;
        identity.number = number;
        identity.links = standard.NumberOfLinks;
        identity.mode = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
        identity.size = standard.EndOfFile.QuadPart;
        identity.modified = basic.LastWriteTime.QuadPart * 100;
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    known = ::GetFileInformationByHandle(handle, &info) != 0;
    if (!known)
        return identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.number = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.links = info.nNumberOfLinks;
    // No owner or group numbers on Windows; the mode is the read-only attribute as Linux shows it.
    identity.mode = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    identity.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // FILETIME counts 100 ns from 1601; the identity's nanoseconds only need to compare.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
    identity.modified = static_cast<std::int64_t>(ticks) * 100;
    return identity;
}

} // namespace win32

void SetCurrentFolder(const std::string& folder)
{
    if (!win32::ChangeCurrentFolder(folder))
        throw IoError("change to", folder, static_cast<int>(::GetLastError()));
}

void RenameNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails (ERROR_ALREADY_EXISTS) when "to" exists.
    if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0)
        return;
    // The C library's text, as Linux tells it, where the system's own would read differently.
    const DWORD error = ::GetLastError();
    throw IoError("rename", from, static_cast<int>(error), std::strerror(ErrnoOf(error)));
}

void DeleteFile(const std::string& path)
{
    const std::wstring systemPath = SystemPath(path);
    if (win32::HasReadOnlyAttribute(systemPath))
        throw IoError("delete", path, ERROR_ACCESS_DENIED);
    if (::DeleteFileW(systemPath.c_str()) == 0)
        throw IoError("delete", path, static_cast<int>(::GetLastError()));
}

void SyncDirectoryOf(const std::string&)
{
}

bool FileExists(const std::string& path)
{
    return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

PathKind KindOf(const std::string& path)
{
    // GetFileAttributesW follows no links, but a link's target is asked for by its own path: on
    // Windows a link to a folder is itself a folder entry, and one to a file a file entry.
    const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {PathKind::Unknown, win32::ErrorText(::GetLastError())};
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {PathKind::Directory, {}, attributes, link};
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return {PathKind::Other, {}, attributes, link};
    return {PathKind::Regular, {}, attributes, link};
}

std::optional<FileIdentity> QueryFileIdentity(const std::string& path)
{
    // Read attributes only, with every sharing mode: asking must not stand in anybody's way.
    const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    bool known = false;
    const FileIdentity identity = win32::IdentityOfHandle(handle, known);
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return identity;
}

std::vector<EntryInFolder> EntriesOnTheWay(const std::string& path)
{
    std::vector<EntryInFolder> entries{EntryOf(path)};
    if (KindOf(path).link) {
        const std::string target = ResolveLinks(path);
        if (target != path)
            entries.push_back(EntryOf(target));
    }
    return entries;
}

std::string ResolveLinks(const std::string& path)
{
    const std::wstring systemPath = SystemPath(path);
    const DWORD attributes = ::GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    const HANDLE handle = ::CreateFileW(systemPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return path;
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED);
    ::CloseHandle(handle);
    if (length == 0 || length >= buffer.size())
        return path;
    std::wstring target(buffer.data(), length);
    // The system answers in its "\\?\" form; the short form where the path allows it.
    if (target.starts_with(L"\\\\?\\UNC\\"))
        target = L"\\\\" + target.substr(8);
    else if (target.starts_with(L"\\\\?\\") && target.size() - 4 < MAX_PATH)
        target = target.substr(4);
    return win32::Utf8(target.c_str());
}

namespace {

// The upper case of the invariant locale without linguistic casing is the system's own table, the
// one CompareStringOrdinal with ignoreCase and the file systems fold names by (NTFS keeps a copy).
// One UTF-16 unit maps to one, so the name keeps its length.
std::string UpperAsSystemFolds(const std::string& name)
{
    std::wstring wide = win32::Wide(name);
    if (wide.empty())
        return name;
    std::wstring upper(wide.size(), L'\0');
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                                       upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (length <= 0)
        return name;
    upper.resize(static_cast<std::size_t>(length));
    return win32::Utf8(upper.c_str());
}

} // namespace

// "/" is folded to "\\" as well, so that a path's two spellings of its separator compare as one.
std::string NameAsSystemCompares(const std::string& name)
{
    std::string key = UpperAsSystemFolds(name);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

std::string WorkingFolder()
{
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(needed + 1);
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0 || length >= buffer.size())
        return {};
    return win32::Utf8(buffer.data());
}

} // namespace quillmark
