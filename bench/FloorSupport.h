// The floors the benchmarks measure the program against, in the same run:
// the file work alone. Reading is the files read and the XML parsed by
// pugixml from the same bytes the program reads; writing is the XML
// serialised by pugixml into the bytes the program writes, put as it is made
// into a temporary file that is flushed to the disk and renamed over the target.
//
// TAgainstFloor times the program's step and its floor side by side in each
// iteration, the order alternating, and reports both mean times and their
// ratio ("ratio": program / floor).
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include "foundation/xml/XMLBase.h"

#include <pugixml.hpp>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvix::bench {

// Every file of the folder read; Config.Dat parsed as the program parses it
// (pugixml finds its encoding, UTF-16 included); every record of every table visited (its
// deletion byte and its bytes summed). Answers a sum that depends on all of
// it.
inline quint64 ReadFolderFloor(const QString& folder)
{
    quint64 sum = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (name == QLatin1String("Config.Dat")) {
            pugi::xml_document document;
            const pugi::xml_parse_result parsed =
                document.load_buffer(bytes.constData(), size_t(bytes.size()), TXMLBase::ParseOptions);
            sum += parsed ? quint64(document.document_element().first_child().hash_value() & 0xFF) : 0;
        } else if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive) && bytes.size() >= 32) {
            const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
            const quint32 records = data[4] | (data[5] << 8) | (data[6] << 16) | (quint32(data[7]) << 24);
            const int headerLength = data[8] | (data[9] << 8);
            const int recordLength = data[10] | (data[11] << 8);
            for (quint32 r = 0; r < records; ++r) {
                const qsizetype at = headerLength + qsizetype(r) * recordLength;
                if (at + recordLength > bytes.size() || data[at] == '*')
                    continue;
                for (int b = 1; b < recordLength; ++b)
                    sum += data[at + b];
            }
        }
        sum += quint64(bytes.size());
    }
    return sum;
}

// The bytes parsed by pugixml as the program parses them (pugixml's own
// detection of the encoding); answers a number that depends on the document.
inline quint64 ParseFloor(const QByteArray& bytes)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.constData(), size_t(bytes.size()), TXMLBase::ParseOptions);
    return parsed ? quint64(document.document_element().first_child().hash_value() & 0xFF) + 1 : 0;
}

// The least any model of a document's values costs beyond the parse: the
// bytes parsed as ParseFloor parses them, then every element's own text
// visited in document order and its leading digits read as a number into
// `values` (cleared first). No object is made for a row or a value. Answers
// a number that depends on the values.
inline quint64 VisitFloor(const QByteArray& bytes, std::vector<qint32>& values)
{
    values.clear();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size()), TXMLBase::ParseOptions))
        return 0;
    quint64 sum = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            // The element's text, embedded in it or its first child's.
            const char* text = node.value();
            if (*text == 0)
                if (const pugi::xml_node first = node.first_child(); first.type() == pugi::node_pcdata)
                    text = first.value();
            if (*text != 0) {
                qint32 value = 0;
                for (; *text >= '0' && *text <= '9'; ++text)
                    value = value * 10 + (*text - '0');
                values.push_back(value);
                sum += quint64(value);
            }
        }
        if (const pugi::xml_node child = node.first_child())
            node = child;
        else {
            while (node && !node.next_sibling())
                node = node.parent();
            if (node)
                node = node.next_sibling();
        }
    }
    return sum;
}

// Puts the bytes into the open file; false when a write fails.
inline bool PutAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// A temporary file beside `target`, filled by `fill` (given its descriptor;
// false when it failed), flushed to the disk and renamed over the target.
// False when a step fails.
template <class TFill> bool WriteFileDurably(const QString& target, TFill fill)
{
    const QByteArray path = QFile::encodeName(target);
    const QByteArray temporary = path + ".floor.tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = fill(fd);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.constData(), path.constData()) == 0;
}

// A document as the program last wrote it, serialised again by pugixml as
// the program serialises it (the same encoding, with or without indents)
// and written durably. The documents these floors stand for are built by
// the program, which gives each text a node of its own (only a parse can
// keep a text inside its element): the floor's copy is held in that shape
// too, so that both serialise the same nodes.
class TSerialiseFloor
{
public:
    // `written`: the bytes the program wrote (a byte-order mark of UTF-16 LE
    // makes the floor write UTF-16 LE with its mark, else UTF-8).
    TSerialiseFloor(const QByteArray& written, bool indent) : FUtf16(written.startsWith("\xFF\xFE")), FIndent(indent)
    {
        FDocument.load_buffer(written.constData(), size_t(written.size()),
                              TXMLBase::ParseOptions & ~pugi::parse_embed_pcdata);
    }

    // Serialises the document into `target` as it is made (through a buffer
    // of its own, in large writes), durably; answers the bytes written (0 on
    // failure).
    qint64 Write(const QString& target)
    {
        constexpr size_t Capacity = size_t(256) << 10;
        class TWriter : public pugi::xml_writer
        {
        public:
            explicit TWriter(int fd) : Fd(fd) { Buffer.reserve(Capacity); }
            void write(const void* data, size_t size) override
            {
                const auto* bytes = static_cast<const char*>(data);
                Written += qint64(size);
                if (Buffer.size() + size > Capacity)
                    Flush();
                if (size >= Capacity)
                    Ok = PutAll(Fd, bytes, size) && Ok;
                else
                    Buffer.append(bytes, size);
            }
            bool Flush()
            {
                Ok = PutAll(Fd, Buffer.data(), Buffer.size()) && Ok;
                Buffer.clear();
                return Ok;
            }
            int Fd;
            std::string Buffer;
            qint64 Written = 0;
            bool Ok = true;
        };
        const unsigned flags = pugi::format_no_declaration | (FIndent ? pugi::format_indent : pugi::format_raw) |
                               (FUtf16 ? pugi::format_write_bom : 0u);
        qint64 written = 0;
        const bool ok = WriteFileDurably(target, [&](int fd) {
            TWriter writer(fd);
            FDocument.save(writer, "  ", flags, FUtf16 ? pugi::encoding_utf16_le : pugi::encoding_utf8);
            written = writer.Written;
            return writer.Flush();
        });
        return ok ? written : 0;
    }

private:
    pugi::xml_document FDocument;
    bool FUtf16;
    bool FIndent;
};

// The program's step against its floor, timed side by side.
class TAgainstFloor
{
public:
    using TClock = std::chrono::steady_clock;

    // Times both once, the order alternating from one call to the next; the
    // iteration's time is the program's.
    template <class TProgram, class TFloor> void Time(benchmark::State& state, TProgram program, TFloor floor)
    {
        double programSeconds = 0;
        const auto timeProgram = [&] {
            const double cpu = ThreadCpuSeconds();
            const TClock::time_point start = TClock::now();
            program();
            programSeconds = Since(start);
            FProgramCpuSeconds += ThreadCpuSeconds() - cpu;
        };
        const auto timeFloor = [&] {
            const double cpu = ThreadCpuSeconds();
            const TClock::time_point start = TClock::now();
            floor();
            FFloorSeconds += Since(start);
            FFloorCpuSeconds += ThreadCpuSeconds() - cpu;
        };
        if (FProgramFirst) {
            timeProgram();
            timeFloor();
        } else {
            timeFloor();
            timeProgram();
        }
        FProgramFirst = !FProgramFirst;
        FProgramSeconds += programSeconds;
        state.SetIterationTime(programSeconds);
    }

    // "ms" and "floor_ms": the mean times; "ratio": their ratio. The same of
    // the thread's processor time ("cpu_ms", "floor_cpu_ms", "cpu_ratio"),
    // which a busy machine disturbs less (it leaves out waits for the disk).
    void Report(benchmark::State& state) const
    {
        const double iterations = double(state.iterations());
        if (iterations <= 0)
            return;
        state.counters["ms"] = FProgramSeconds / iterations * 1e3;
        state.counters["floor_ms"] = FFloorSeconds / iterations * 1e3;
        state.counters["ratio"] = FFloorSeconds > 0 ? FProgramSeconds / FFloorSeconds : 0;
        state.counters["cpu_ms"] = FProgramCpuSeconds / iterations * 1e3;
        state.counters["floor_cpu_ms"] = FFloorCpuSeconds / iterations * 1e3;
        state.counters["cpu_ratio"] = FFloorCpuSeconds > 0 ? FProgramCpuSeconds / FFloorCpuSeconds : 0;
    }

    double MeanProgramSeconds(const benchmark::State& state) const
    {
        return state.iterations() ? FProgramSeconds / double(state.iterations()) : 0;
    }
    double MeanFloorSeconds(const benchmark::State& state) const
    {
        return state.iterations() ? FFloorSeconds / double(state.iterations()) : 0;
    }

    static double ThreadCpuSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
    }
    static double Since(TClock::time_point start)
    {
        return std::chrono::duration<double>(TClock::now() - start).count();
    }

private:
    double FProgramSeconds = 0;
    double FFloorSeconds = 0;
    double FProgramCpuSeconds = 0;
    double FFloorCpuSeconds = 0;
    bool FProgramFirst = false;
};

// Counts the files renamed over one file of a folder (the program replaces
// a file whole by renaming a new one over it).
class TFileReplacements
{
public:
    TFileReplacements(const QString& folder, const QString& fileName) : FName(QFile::encodeName(fileName))
    {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(folder).constData(), IN_MOVED_TO);
    }
    ~TFileReplacements()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileReplacements(const TFileReplacements&) = delete;
    TFileReplacements& operator=(const TFileReplacements&) = delete;

    // The replacements since the last call (-1 when they cannot be watched).
    int Count()
    {
        if (FFd < 0)
            return -1;
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(FFd, buffer, sizeof buffer);
            if (got <= 0)
                return count;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && FName == event->name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray FName;
    int FFd = -1;
};

// The process's peak resident set so far, in MB.
inline double PeakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// Gives freed memory back to the system and starts the process's peak
// resident set over from what it holds now (Linux); false when it cannot.
inline bool RestartPeakResident()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The process's peak resident set since RestartPeakResident (VmHWM), in MB;
// 0 when it cannot be read.
inline double PeakResidentSinceRestartMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace tarvix::bench
