// SPDX-License-Identifier: MIT
#include "processing/Journal.h"

#include "platform/AccessCheck.h"
#include "platform/FileAccess.h"
#include "platform/FileSystem.h"
#include "platform/IoError.h"
#include "platform/TestKillPoint.h"
#include "text/Paths.h"
#include "text/TextRoutines.h"
#include "processing/Settings.h"
#include "processing/SettingsLocation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillmark {
namespace {

constexpr char kJournalName[] = "quillmark.journal";
constexpr char kJournalFolder[] = "quillmark";
constexpr std::string_view kFormat = "quillmark-journal";
// Version 2 added the file record's ATTRIBUTES; a journal of version 1 is read as well.
constexpr int kVersion = 2;
constexpr int kOldestVersion = 1;
// Add's lines are written out in pieces of about this size.
constexpr std::size_t kPieceBytes = 1u << 20;

// CRC-32 as zlib and PNG have it (reflected polynomial 0xEDB88320), of its own: the core builds
// for Windows too, and needs no library for one check a line. Eight bytes a step (slicing by
// eight): a run of many files checks megabytes of lines.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::uint32_t i = 0; i < 256; ++i)
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();

std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left >= 8) {
        const std::uint32_t low = crc ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
              kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
        p += 8;
        left -= 8;
    }
    while (left-- > 0)
        crc = kCrc[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// Each byte's two lowercase hex digits, looked up at once: a run of many files writes a tag of
// 128 bytes a file in hex, and a line's fields are appended in one piece each, not a byte at a time.
using HexPairs = std::array<std::array<char, 2>, 256>;
constexpr HexPairs MakeHexPairs()
{
    HexPairs pairs{};
    for (std::size_t i = 0; i < 256; ++i)
        pairs[i] = {kLowerHex[i >> 4], kLowerHex[i & 0xF]};
    return pairs;
}
constexpr HexPairs kHexPairs = MakeHexPairs();

void AppendCrc(std::string& line, std::size_t recordStart)
{
    const std::uint32_t crc = Crc32(std::string_view(line).substr(recordStart));
    char text[10];
    text[0] = ' ';
    for (int digit = 0; digit < 8; ++digit)
        text[1 + digit] = kLowerHex[(crc >> (28 - 4 * digit)) & 0xF];
    text[9] = '\n';
    line.append(text, sizeof text);
}

void AppendHex(std::string& out, std::string_view bytes)
{
    if (bytes.empty()) {
        out += '-';
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + 2 * bytes.size());
    char* digits = out.data() + at;
    for (const char byte : bytes) {
        const auto& pair = kHexPairs[static_cast<std::uint8_t>(byte)];
        *digits++ = pair[0];
        *digits++ = pair[1];
    }
}

bool EscapedInText(char byte)
{
    const auto value = static_cast<std::uint8_t>(byte);
    return value <= 0x20 || value == 0x7F || byte == '%';
}

void AppendText(std::string& out, std::string_view text)
{
    if (text.empty()) {
        out += '-';
        return;
    }
    if (text == "-") {
        out += "%2D";
        return;
    }
    // Most texts (a path, a command) hold no byte to escape: those go in as they are, in one piece.
    std::size_t plain = 0;
    while (plain < text.size()) {
        const std::size_t start = plain;
        while (plain < text.size() && !EscapedInText(text[plain]))
            ++plain;
        out.append(text.data() + start, plain - start);
        if (plain == text.size())
            break;
        const auto value = static_cast<std::uint8_t>(text[plain++]);
        const char escaped[3] = {'%', kUpperHex[value >> 4], kUpperHex[value & 0xF]};
        out.append(escaped, sizeof escaped);
    }
}

template <typename Number>
void AppendDecimal(std::string& out, Number number)
{
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
    out.append(text, end.ptr);
}

void AppendNumber(std::string& out, std::int64_t number)
{
    AppendDecimal(out, number);
}

void AppendUnsigned(std::string& out, std::uint64_t number)
{
    AppendDecimal(out, number);
}

// Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar), without the C
// library's time zone machinery.
void CivilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

struct CivilTime {
    int year;
    unsigned month, day, hour, minute, second;
};

CivilTime CivilOf(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilTime time{};
    CivilFromDays(days, time.year, time.month, time.day);
    time.hour = static_cast<unsigned>(rest / 3600);
    time.minute = static_cast<unsigned>(rest / 60 % 60);
    time.second = static_cast<unsigned>(rest % 60);
    return time;
}

// "20270102-234300-123456-9f3c": the time the run began to the microsecond, which sorts as the
// runs began, and four random hex digits, so that two programs that begin in one microsecond
// still differ.
std::string NewRunId(std::int64_t& startedAt)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    startedAt = micros / 1000000;
    std::int64_t fraction = micros % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        --startedAt;
    }
    const CivilTime time = CivilOf(startedAt);
    static std::mt19937 random{std::random_device{}()};
    char id[64];
    std::snprintf(id, sizeof id, "%04d%02u%02u-%02u%02u%02u-%06lld-%04x", time.year, time.month, time.day, time.hour,
                  time.minute, time.second, static_cast<long long>(fraction),
                  static_cast<unsigned>(random() & 0xFFFF));
    return id;
}

std::string HeaderLine()
{
    return JournalLine(std::string(kFormat) + ' ' + std::to_string(kVersion));
}

bool CheckedRecord(std::string_view line, std::string_view& record, std::string& reason);
std::vector<std::string_view> Fields(std::string_view record);
bool ParseUnsigned(std::string_view text, std::uint64_t& value);

// How many runs the journal held, as the end of its text before a run's first line tells: none
// for an empty journal or one of its header alone, the count of a closing record that ends it;
// nothing where anything else ends it (a run killed midway, another's lines).
std::optional<std::size_t> RunsToldBy(std::string_view before)
{
    if (before.empty())
        return 0;
    if (before.back() != '\n')
        return std::nullopt;
    before.remove_suffix(1);
    const std::size_t lineStart = before.rfind('\n');
    const std::string_view line = lineStart == std::string_view::npos ? before : before.substr(lineStart + 1);
    std::string_view record;
    std::string reason;
    if (!CheckedRecord(line, record, reason))
        return std::nullopt;
    if (lineStart == std::string_view::npos && record.starts_with(kFormat))
        return 0;
    const std::vector<std::string_view> fields = Fields(record);
    std::uint64_t runs = 0;
    if (fields.size() != 4 || fields[0] != "close" || !ParseUnsigned(fields[3], runs))
        return std::nullopt;
    return static_cast<std::size_t>(runs);
}

// ---- reading ----

bool ParseUnsigned(std::string_view text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (result > (UINT64_MAX - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ParseSigned(std::string_view text, std::int64_t& value)
{
    const bool negative = !text.empty() && text.front() == '-';
    std::uint64_t magnitude = 0;
    if (!ParseUnsigned(negative ? text.substr(1) : text, magnitude))
        return false;
    if (magnitude > (negative ? static_cast<std::uint64_t>(INT64_MAX) + 1 : static_cast<std::uint64_t>(INT64_MAX)))
        return false;
    value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

bool ParseHex(std::string_view text, std::string& bytes)
{
    bytes.clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2 != 0)
        return false;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]), low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool ParseText(std::string_view text, std::string& out)
{
    out.clear();
    if (text == "-")
        return true;
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

bool ParseRanges(std::string_view text, std::vector<std::size_t>& indices)
{
    indices.clear();
    if (text == "-")
        return true;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        std::uint64_t first = 0, last = 0;
        if (!ParseUnsigned(item.substr(0, dash), first))
            return false;
        last = first;
        if (dash != std::string_view::npos && !ParseUnsigned(item.substr(dash + 1), last))
            return false;
        if (last < first || last - first > (1u << 30))
            return false;
        for (std::uint64_t i = first; i <= last; ++i)
            indices.push_back(static_cast<std::size_t>(i));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return false;
    }
    return true;
}

std::vector<std::string_view> Fields(std::string_view record)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = record.find(' ', start);
        fields.push_back(record.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos)
            break;
        start = blank + 1;
    }
    return fields;
}

// The record of a line whose check holds, or why it does not.
bool CheckedRecord(std::string_view line, std::string_view& record, std::string& reason)
{
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string_view::npos || line.size() - blank - 1 != 8) {
        reason = "no check value";
        return false;
    }
    std::uint32_t expected = 0;
    for (std::size_t i = blank + 1; i < line.size(); ++i) {
        const int digit = HexDigitValue(line[i]);
        if (digit < 0 || (line[i] >= 'A' && line[i] <= 'F')) {
            reason = "no check value";
            return false;
        }
        expected = expected * 16 + static_cast<std::uint32_t>(digit);
    }
    record = line.substr(0, blank);
    if (Crc32(record) != expected) {
        reason = "the check value does not match the line";
        return false;
    }
    return true;
}

// A run as its lines are read: its changes by INDEX, until the runs are put together.
struct RunBeingRead {
    JournalRun run;
    std::vector<std::pair<std::size_t, JournalChange>> entries;  // INDEX, change
    std::size_t nextIndex = 0;
    std::size_t committed = 0;
    std::vector<std::size_t> closedWith;
    bool damaged = false;
    std::string lastReplaced, lastWritten;  // what "=" stands for
};

class JournalParser {
public:
    void Line(std::size_t number, std::string_view line)
    {
        const std::string reason = Take(line);
        if (reason.empty())
            return;
        damage_.push_back("line " + std::to_string(number) + ": " + reason);
    }

    JournalContents Finish()
    {
        JournalContents contents;
        contents.damage = std::move(damage_);
        for (RunBeingRead& read : runs_) {
            JournalRun run = std::move(read.run);
            // Only the changes a commit covered can have been acted on.
            std::map<std::size_t, std::size_t> position;  // INDEX -> place in run.changes
            for (auto& [index, change] : read.entries) {
                if (index >= read.committed)
                    continue;
                position[index] = run.changes.size();
                run.changes.push_back(std::move(change));
            }
            for (const std::size_t index : read.closedWith) {
                if (const auto found = position.find(index); found != position.end())
                    run.changed.push_back(found->second);
            }
            if (read.damaged)
                contents.damagedRuns.push_back(run.id);
            contents.runs.push_back(std::move(run));
        }
        // A run is undone by a later closed run that puts it back and is not undone itself.
        std::unordered_map<std::string, bool> undoneIds;
        for (auto run = contents.runs.rbegin(); run != contents.runs.rend(); ++run) {
            const auto self = undoneIds.find(run->id);
            run->undone = self != undoneIds.end() && self->second;
            if (run->closed && !run->undone && !run->undoes.empty())
                undoneIds[run->undoes] = true;
        }
        return contents;
    }

    bool StoppedAtHeader() const { return stopped_; }

private:
    // Empty where the line is taken; else why it is skipped.
    std::string Take(std::string_view line)
    {
        std::string_view record;
        std::string reason;
        const bool checked = CheckedRecord(line, record, reason);
        if (!checked) {
            // A first line that fails its check tells nothing of the format: nothing is taken.
            if (!headerSeen_)
                stopped_ = true;
            DamageOpenRuns();
            return reason;
        }
        const std::vector<std::string_view> fields = Fields(record);
        const std::string_view kind = fields.front();
        if (!headerSeen_) {
            headerSeen_ = true;
            if (kind == kFormat && fields.size() == 2) {
                std::uint64_t version = 0;
                if (ParseUnsigned(fields[1], version) && version >= kOldestVersion && version <= kVersion)
                    return {};
                stopped_ = true;
                return "the journal is of version " + std::string(fields[1]) + ", this program reads version " +
                       std::to_string(kVersion);
            }
            // Not the first line a journal has: nothing after it is taken.
            stopped_ = true;
            return "not a journal of runs";
        }
        if (kind == "run")
            return TakeRun(fields);
        if (kind == "file")
            return TakeFile(fields);
        if (kind == "commit" || kind == "close")
            return TakeEnd(fields, kind == "close");
        DamageOpenRuns();
        return "no record of the journal";
    }

    void DamageOpenRuns()
    {
        for (RunBeingRead& run : runs_) {
            if (!run.run.closed)
                run.damaged = true;
        }
    }

    // A record of a run whose run record was not read: skipped, and told at the first of them.
    std::string Orphan(std::string_view id)
    {
        if (!orphans_.insert(std::string(id)).second)
            return {};
        return "records of run " + std::string(id) + ", whose run record is not read";
    }

    RunBeingRead* Find(std::string_view id)
    {
        const auto found = byId_.find(std::string(id));
        return found == byId_.end() ? nullptr : &runs_[found->second];
    }

    std::string TakeRun(const std::vector<std::string_view>& fields)
    {
        RunBeingRead read;
        if (fields.size() != 5 || fields[1].empty() || fields[1] == "-" || !ParseSigned(fields[2], read.run.startedAt) ||
            !ParseText(fields[3], read.run.undoes) || !ParseText(fields[4], read.run.command)) {
            DamageOpenRuns();
            return "a run record that cannot be read";
        }
        read.run.id = std::string(fields[1]);
        if (Find(read.run.id) != nullptr) {
            Find(read.run.id)->damaged = true;
            return "a second run record of run " + read.run.id;
        }
        byId_.emplace(read.run.id, runs_.size());
        runs_.push_back(std::move(read));
        return {};
    }

    std::string TakeFile(const std::vector<std::string_view>& fields)
    {
        // ATTRIBUTES, the 14th field, is there only where the run changed them.
        const bool fits = fields.size() == 13 || fields.size() == 14;
        RunBeingRead* read = fits ? Find(fields[1]) : nullptr;
        if (!fits) {
            DamageOpenRuns();
            return "a file record that cannot be read";
        }
        if (read == nullptr)
            return Orphan(fields[1]);
        JournalChange change;
        std::uint64_t index = 0, kept = 0;
        // "=": the bytes of the last change before with bytes there, which can be told only where
        // every change before was read.
        const auto bytes = [&](std::string_view field, std::string& into, std::string& last) {
            if (field != "=") {
                if (!ParseHex(field, into))
                    return false;
                if (!into.empty())
                    last = into;
                return true;
            }
            if (read->damaged || last.empty())
                return false;
            into = last;
            return true;
        };
        bool fine = ParseUnsigned(fields[2], index) && ParseUnsigned(fields[3], change.device) &&
                    ParseUnsigned(fields[4], change.number) && ParseSigned(fields[5], change.tailAt) &&
                    change.tailAt >= 0 && bytes(fields[6], change.replaced, read->lastReplaced) &&
                    bytes(fields[7], change.written, read->lastWritten) && ParseSigned(fields[8], change.timesBefore.accessed) &&
                    ParseSigned(fields[9], change.timesBefore.modified) && ParseUnsigned(fields[10], kept) &&
                    kept <= 1 && ParseText(fields[11], change.pathBefore) && !change.pathBefore.empty() &&
                    ParseText(fields[12], change.pathAfter);
        if (fine && fields.size() == 14) {
            std::uint64_t attributes = 0;
            fine = ParseUnsigned(fields[13], attributes) && attributes <= 0xFFFFFFFFu;
            change.attributesBefore = static_cast<std::uint32_t>(attributes);
        }
        if (!fine || read->run.closed) {
            read->damaged = true;
            return read->run.closed ? "a file record after the close of run " + read->run.id
                                    : "a file record of run " + read->run.id + " that cannot be read";
        }
        if (index < read->nextIndex) {
            read->damaged = true;
            return "a second change " + std::to_string(index) + " of run " + read->run.id;
        }
        std::string told;
        if (index > read->nextIndex) {
            // Taken, as its own check holds; the changes before it that were not read make the run
            // damaged, told here unless a skipped line told it already.
            if (!read->damaged)
                told = "change " + std::to_string(read->nextIndex) + " of run " + read->run.id + " is missing";
            read->damaged = true;
        }
        if (fields[12] == "-")
            change.pathAfter = change.pathBefore;
        change.timesKept = kept == 1;
        read->entries.emplace_back(static_cast<std::size_t>(index), std::move(change));
        read->nextIndex = static_cast<std::size_t>(index) + 1;
        return told;
    }

    std::string TakeEnd(const std::vector<std::string_view>& fields, bool close)
    {
        // A closing record counts the journal's runs as well.
        const bool fits = fields.size() == 3 || (close && fields.size() == 4);
        std::uint64_t runs = 0;
        RunBeingRead* read = fits && (fields.size() == 3 || ParseUnsigned(fields[3], runs)) ? Find(fields[1]) : nullptr;
        if (!fits || (fields.size() == 4 && !ParseUnsigned(fields[3], runs))) {
            DamageOpenRuns();
            return close ? "a close record that cannot be read" : "a commit record that cannot be read";
        }
        if (read == nullptr)
            return Orphan(fields[1]);
        if (read->run.closed) {
            read->damaged = true;
            return "a record after the close of run " + read->run.id;
        }
        if (!close) {
            std::uint64_t count = 0;
            if (!ParseUnsigned(fields[2], count) || count < read->committed) {
                read->damaged = true;
                return "a commit record of run " + read->run.id + " that cannot be read";
            }
            read->committed = static_cast<std::size_t>(count);
            // More changes committed than read: the ones missing were lines skipped, or are lost.
            if (count > read->nextIndex) {
                const bool toldBefore = read->damaged;
                read->damaged = true;
                if (!toldBefore)
                    return "a commit record of run " + read->run.id + " covering changes the journal lacks";
            }
            return {};
        }
        std::vector<std::size_t> changed;
        if (!ParseRanges(fields[2], changed) ||
            std::any_of(changed.begin(), changed.end(), [&](std::size_t i) { return i >= read->committed; })) {
            read->damaged = true;
            return "a close record of run " + read->run.id + " naming changes it does not hold";
        }
        read->closedWith = std::move(changed);
        read->run.closed = true;
        return {};
    }

    std::vector<RunBeingRead> runs_;
    std::unordered_map<std::string, std::size_t> byId_;
    std::vector<std::string> damage_;
    std::unordered_set<std::string> orphans_;
    bool headerSeen_ = false;
    bool stopped_ = false;
};

std::optional<std::string> StateFolder(const UserFolders& user)
{
    // A relative XDG_STATE_HOME is invalid by the XDG rules and is ignored, as an empty one is.
    if (user.stateHome && user.stateHome->starts_with('/'))
        return user.stateHome;
    if (user.home)
        return JoinPath(JoinPath(*user.home, ".local"), "state");
    return std::nullopt;
}

// The run a line belongs to, without checking more than its first fields: for the dropping of
// old runs, which keeps or drops a line with its run.
std::string_view RunIdOf(std::string_view line)
{
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t second = line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return {};
    return line.substr(first + 1, second - first - 1);
}

// Which run each line of the journal belongs to, told line by line in the journal's order, so that
// the dropping of old runs asks it once to weigh the runs and once again to keep their lines: a
// line goes with the run its id names where that run was begun before it, else with the run read
// before it; the header, and a line before any run, go with none (kNone).
class RunOfEachLine {
public:
    static constexpr std::size_t kNone = SIZE_MAX;
    std::size_t Next(std::string_view line)
    {
        const bool first = lines_++ == 0;
        if (first && line.starts_with(kFormat))
            return kNone;
        if (line.starts_with("run ")) {
            // A second run of the same id keeps the first one's lines: they go on to the first.
            byId_.emplace(std::string(RunIdOf(line)), runs_);
            return runs_++;
        }
        if (const auto found = byId_.find(RunIdOf(line)); found != byId_.end())
            return found->second;
        return runs_ == 0 ? kNone : runs_ - 1;
    }
    std::size_t Runs() const noexcept { return runs_; }

private:
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const noexcept { return std::hash<std::string_view>{}(id); }
    };
    std::unordered_map<std::string, std::size_t, IdHash, std::equal_to<>> byId_;
    std::size_t runs_ = 0;
    std::size_t lines_ = 0;
};

} // namespace

std::string UtcTimeText(std::int64_t secondsSince1970)
{
    const CivilTime time = CivilOf(secondsSince1970);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02uZ", time.year, time.month, time.day, time.hour,
                  time.minute, time.second);
    return text;
}

std::string JournalLine(const std::string& record)
{
    std::string line = record;
    AppendCrc(line, 0);
    return line;
}

std::string JournalFailureText(const std::string& journalPath, const std::string& reason)
{
    return "cannot write the journal " + journalPath + ": " + reason;
}

std::string JournalPathForSettings(const std::string& settingsPath, const UserFolders& user)
{
    const std::string folder = DirectoryPart(settingsPath);
    const std::string beside = JoinPath(folder, kJournalName);
    // An installed copy's settings are in <config>/quillmark (SettingsLocation.h), its journal
    // in <state>/quillmark; a portable copy keeps both beside the program.
    std::optional<std::string> config;
    if (user.configHome && user.configHome->starts_with('/'))
        config = user.configHome;
    else if (user.home)
        config = JoinPath(*user.home, ".config");
    if (!config || folder != JoinPath(*config, kJournalFolder))
        return beside;
    const std::optional<std::string> state = StateFolder(user);
    if (!state)
        return beside;
    return JoinPath(JoinPath(*state, kJournalFolder), kJournalName);
}

std::string JournalPathOfCopy(const std::string& windowExecutable, const UserFolders& user)
{
    return JournalPathForSettings(SettingsPathOfCopy(windowExecutable, user), user);
}

std::string JournalPathOfThisCopy()
{
    return JournalPathOfCopy(JoinPath(DirectoryPart(ExecutablePath()), "quillmark"), FoldersOfThisUser());
}

JournalFailure::JournalFailure(const std::string& journalPath, const std::string& reason)
    : std::runtime_error(JournalFailureText(journalPath, reason))
{
}

std::int64_t JournalLineSize(const JournalChange& change)
{
    // The fixed fields take some 80 bytes; the bytes twice their size in hex, the names escaped.
    return 108 + 2 * static_cast<std::int64_t>(change.replaced.size() + change.written.size()) +
           static_cast<std::int64_t>(change.pathBefore.size() + change.pathAfter.size()) * 3 / 2;
}

std::string JournalRefusal(const std::string& journalPath, std::int64_t bytes)
{
    if (FileExists(journalPath)) {
        if (Refusal refusal = OpenRefusal(journalPath, true))
            return std::move(refusal.because);
        return SpaceRefusal(journalPath, bytes).refusal.because;
    }
    // The folders that are missing are made by the run: the nearest one there decides.
    std::string folder = DirectoryPart(journalPath);
    while (!folder.empty() && !FileExists(folder)) {
        const std::string above = DirectoryPart(folder);
        if (above == folder)
            break;
        folder = above;
    }
    return CreateRefusal(folder.empty() ? std::string(".") : folder).because;
}

RunJournal::RunJournal(const std::optional<JournalRequest>& request) : request_(request)
{
    if (!request_)
        return;
    try {
        writer_.emplace(JournalWriter::Open(request_->path));
    } catch (const IoError& error) {
        throw JournalFailure(request_->path, error.reason());
    }
}

std::size_t RunJournal::Add(const JournalChange& change)
{
    try {
        if (added_ == 0)
            writer_->Begin(request_->command, request_->undoes);
        writer_->Add(change);
    } catch (const IoError& error) {
        throw JournalFailure(request_->path, error.reason());
    }
    return added_++;
}

void RunJournal::Commit()
{
    BeginCommit();
    FinishCommit();
}

void RunJournal::BeginCommit()
{
    if (!Uncommitted() || committing_ == added_)
        return;
    try {
        writer_->BeginCommit();
    } catch (const IoError& error) {
        throw JournalFailure(request_->path, error.reason());
    }
    committing_ = added_;
}

void RunJournal::FinishCommit()
{
    if (!writer_)
        return;
    try {
        writer_->FinishCommit();
    } catch (const IoError& error) {
        committing_ = committed_;
        throw JournalFailure(request_->path, error.reason());
    }
    committed_ = committing_;
}

void RunJournal::Close()
{
    if (!writer_)
        return;
    // A commit under way that fails leaves committed_ where it was; its failure is the run's
    // to tell, not the close's.
    try {
        FinishCommit();
    } catch (const JournalFailure&) {
    }
    // A run that ended before its first commit changed nothing: it has nothing to close.
    if (added_ == 0 || committed_ == 0)
        return;
    try {
        writer_->Close(made_);
    } catch (const IoError& error) {
        throw JournalFailure(request_->path, error.reason());
    }
    added_ = 0;
}

void RunJournal::CloseAfterFailure() noexcept
{
    try {
        Close();
    } catch (const std::exception&) {
    }
}

JournalWriter JournalWriter::Open(const std::string& journalPath)
{
    // Where the folder cannot be made, the journal's open after it fails too, with the reason told.
    try {
        MakeFolders(DirectoryPart(journalPath), 0700);
    } catch (const IoError&) {
    }
    return JournalWriter(AppendedFile::Open(journalPath));
}

std::string JournalWriter::Begin(const std::string& command, const std::string& undoes)
{
    std::int64_t startedAt = 0;
    id_ = NewRunId(startedAt);
    added_ = 0;
    runWritten_ = false;
    runsBefore_.reset();
    lastReplaced_.clear();
    lastWritten_.clear();
    const std::size_t start = pending_.size();
    pending_ += "run ";
    pending_ += id_;
    pending_ += ' ';
    AppendNumber(pending_, startedAt);
    pending_ += ' ';
    AppendText(pending_, undoes);
    pending_ += ' ';
    // One line of text: a line end in what the user ran is escaped like any other control byte.
    AppendText(pending_, command);
    AppendCrc(pending_, start);
    return id_;
}

void JournalWriter::Add(const JournalChange& change)
{
    const std::size_t start = pending_.size();
    pending_ += "file ";
    pending_ += id_;
    pending_ += ' ';
    AppendUnsigned(pending_, added_);
    pending_ += ' ';
    AppendUnsigned(pending_, change.device);
    pending_ += ' ';
    AppendUnsigned(pending_, change.number);
    pending_ += ' ';
    AppendNumber(pending_, change.tailAt);
    pending_ += ' ';
    // Most changes of a run write the one record, and many replace one old tag: "=" says "as the
    // last change before that had bytes here", and a run of many files journals a small part of
    // their bytes.
    const auto bytesField = [this](const std::string& bytes, std::string& previous) {
        if (!bytes.empty() && bytes == previous) {
            pending_ += '=';
            return;
        }
        AppendHex(pending_, bytes);
        if (!bytes.empty())
            previous = bytes;
    };
    bytesField(change.replaced, lastReplaced_);
    pending_ += ' ';
    bytesField(change.written, lastWritten_);
    pending_ += ' ';
    AppendNumber(pending_, change.timesBefore.accessed);
    pending_ += ' ';
    AppendNumber(pending_, change.timesBefore.modified);
    pending_ += change.timesKept ? " 1 " : " 0 ";
    AppendText(pending_, change.pathBefore);
    pending_ += ' ';
    if (change.pathAfter == change.pathBefore || change.pathAfter.empty())
        pending_ += '-';
    else
        AppendText(pending_, change.pathAfter);
    if (change.attributesBefore) {
        pending_ += ' ';
        AppendUnsigned(pending_, *change.attributesBefore);
    }
    AppendCrc(pending_, start);
    ++added_;
    if (pending_.size() >= kPieceBytes) {
        // The lines go to the file in the order they were added: after a commit under way.
        FinishCommit();
        WriteOut(pending_);
    }
}

void JournalWriter::WriteOut(std::string& lines)
{
    if (lines.empty())
        return;
    if (runWritten_) {
        (void)file_.Append(lines, HeaderLine());
        lines.clear();
        return;
    }
    // The run's first lines: the line before them tells how many runs the journal holds.
    std::string before;
    (void)file_.Append(lines, HeaderLine(), &before);
    lines.clear();
    runWritten_ = true;
    runsBefore_ = RunsToldBy(before);
}

void JournalWriter::Commit()
{
    BeginCommit();
    FinishCommit();
}

void JournalWriter::BeginCommit()
{
    FinishCommit();
    const std::size_t start = pending_.size();
    pending_ += "commit " + id_ + ' ' + std::to_string(added_);
    AppendCrc(pending_, start);
    // The lines change hands whole (each buffer keeps its room for the next lines); the thread
    // works on committing_ and the file alone, and the next Add on pending_.
    committing_.swap(pending_);
    commitDone_ = std::async(std::launch::async, [this] {
        WriteOut(committing_);
        TestKillPoint("journal-before-flush");
        file_.FlushData();
        TestKillPoint("journal-after-flush");
    });
}

void JournalWriter::FinishCommit()
{
    if (!commitDone_.valid())
        return;
    try {
        commitDone_.get();
    } catch (const IoError&) {
        // The lines that did not land come before those added since, as a commit made at once
        // would have left them.
        if (!committing_.empty()) {
            committing_ += pending_;
            committing_.swap(pending_);
            committing_.clear();
        }
        throw;
    }
}

IndexRanges::IndexRanges(std::initializer_list<std::size_t> indices)
{
    for (const std::size_t index : indices)
        Add(index);
}

void IndexRanges::Add(std::size_t index)
{
    if (!ranges_.empty()) {
        auto& [first, last] = ranges_.back();
        if (index + 1 >= first && index <= last + 1) {
            first = std::min(first, index);
            last = std::max(last, index);
            return;
        }
    }
    ranges_.emplace_back(index, index);
}

std::string IndexRanges::Text() const
{
    if (ranges_.empty())
        return "-";
    std::vector<std::pair<std::size_t, std::size_t>> sorted = ranges_;
    std::sort(sorted.begin(), sorted.end());
    std::string text;
    for (std::size_t i = 0; i < sorted.size();) {
        const std::size_t first = sorted[i].first;
        std::size_t last = sorted[i].second;
        // Ranges that overlap or touch make one.
        for (++i; i < sorted.size() && sorted[i].first <= last + 1; ++i)
            last = std::max(last, sorted[i].second);
        if (!text.empty())
            text += ',';
        text += std::to_string(first);
        if (last > first)
            text += '-' + std::to_string(last);
    }
    return text;
}

void EntryOfFile::Add(std::size_t file, std::size_t entry)
{
    if (!spans_.empty()) {
        Span& last = spans_.back();
        if (file == last.file + last.count && entry == last.entry + last.count) {
            ++last.count;
            return;
        }
        if (file < last.file + last.count)
            ascending_ = false;
    }
    spans_.push_back({file, entry, 1});
}

std::optional<std::size_t> EntryOfFile::Find(std::size_t file) const
{
    const auto holds = [file](const Span& span) { return file >= span.file && file - span.file < span.count; };
    if (!ascending_) {
        const auto found = std::find_if(spans_.rbegin(), spans_.rend(), holds);
        return found == spans_.rend() ? std::nullopt : std::optional<std::size_t>(found->entry + (file - found->file));
    }
    auto after = std::upper_bound(spans_.begin(), spans_.end(), file,
                                  [](std::size_t wanted, const Span& span) { return wanted < span.file; });
    if (after == spans_.begin() || !holds(*std::prev(after)))
        return std::nullopt;
    const Span& span = *std::prev(after);
    return span.entry + (file - span.file);
}

void JournalWriter::Close(const IndexRanges& changed)
{
    FinishCommit();
    WriteOut(pending_);
    // Where the line before the run did not tell, the runs are counted, once.
    std::size_t runs = 0;
    if (runsBefore_) {
        runs = *runsBefore_ + 1;
    } else {
        // The journal's run records, read a piece at a time (the header line is none).
        bool first = true;
        file_.ReadLines(
            [&](std::string_view line) {
                if (!first && line.starts_with("run "))
                    ++runs;
                first = false;
            },
            pieceBytes_);
    }
    changedText_ = changed.Text();
    const std::size_t start = pending_.size();
    pending_ += "close " + id_ + ' ' + changedText_ + ' ' + std::to_string(runs);
    AppendCrc(pending_, start);
    const std::int64_t size = file_.Append(pending_, HeaderLine());
    pending_.clear();
    file_.FlushData();
    if (runs <= limits_.maxRuns && size <= limits_.maxBytes)
        return;
    try {
        DropOldRuns();
    } catch (const IoError&) {
        // The run is recorded; the old runs stay until a later run drops them.
    }
}

void JournalWriter::DropOldRuns()
{
    // Two passes over the journal, a piece at a time: the first weighs each run (its bytes), the
    // second writes the lines of the runs kept. Memory holds a number a run, never the journal.
    RunOfEachLine owners;
    std::vector<std::int64_t> runBytes;
    std::size_t firstKept = 0;
    std::size_t kept = 0;
    AppendedFile::LineRewrite rewrite;
    rewrite.look = [&](std::string_view line) {
        const std::size_t owner = owners.Next(line);
        if (owner == RunOfEachLine::kNone)
            return;
        if (owner == runBytes.size())
            runBytes.push_back(0);
        runBytes[owner] += static_cast<std::int64_t>(line.size());
    };
    rewrite.rewrite = [&] {
        // The newest runs that fit both margins below the limits; the newest always.
        const std::size_t runsKept = std::min(limits_.keptRuns, limits_.maxRuns);
        const std::int64_t bytesKept = std::min(limits_.keptBytes, limits_.maxBytes);
        std::int64_t bytes = static_cast<std::int64_t>(HeaderLine().size());
        while (kept < runBytes.size()) {
            const std::int64_t run = runBytes[runBytes.size() - 1 - kept];
            if (kept > 0 && (kept + 1 > runsKept || bytes + run > bytesKept))
                break;
            bytes += run;
            ++kept;
        }
        firstKept = runBytes.size() - kept;
        owners = RunOfEachLine();
        return kept < runBytes.size();
    };
    // This run's closing record counts the runs kept.
    const std::string ownClose = "close " + id_ + ' ';
    bool headerPut = false;
    rewrite.put = [&](std::string_view line, std::string& into) {
        if (!headerPut) {
            into += HeaderLine();
            headerPut = true;
        }
        const std::size_t owner = owners.Next(line);
        if (owner == RunOfEachLine::kNone || owner < firstKept)
            return;
        if (line.starts_with(ownClose)) {
            into += JournalLine(ownClose + changedText_ + ' ' + std::to_string(kept));
            return;
        }
        into += line;
        // Only the last line lacks its end (a writer killed midway): the runs after it begin on
        // a line of their own.
        if (line.back() != '\n')
            into += '\n';
    };
    file_.ReplaceByLines(rewrite, pieceBytes_);
}

bool JournalContents::Damaged(const std::string& id) const
{
    return std::find(damagedRuns.begin(), damagedRuns.end(), id) != damagedRuns.end();
}

JournalContents ReadJournalText(const std::string& text)
{
    JournalParser parser;
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < text.size() && !parser.StoppedAtHeader()) {
        std::size_t end = text.find('\n', start);
        const bool finished = end != std::string::npos;
        if (!finished)
            end = text.size();
        ++number;
        std::string_view line = std::string_view(text).substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A last line without its line end was cut short by a writer killed midway: its check
        // tells whether all of it landed.
        parser.Line(number, line);
        start = end + 1;
    }
    return parser.Finish();
}

JournalContents ReadJournal(const std::string& journalPath)
{
    if (!FileExists(journalPath))
        return {};
    File file = File::OpenForReading(journalPath);
    const std::int64_t size = file.Size();
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!text.empty())
        text.resize(file.ReadAtMost(0, text.data(), text.size()));
    file.Close();
    return ReadJournalText(text);
}

} // namespace quillmark
