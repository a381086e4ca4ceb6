#pragma once

// Shared by the offline-help tests: zip archives written byte by byte (so names and link
// entries are exactly what a hostile server could send), a help server in a scratch folder
// reached through file:// addresses, and a loopback web server that can stall or never stop.

#include "settings/OfflineHelp.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <thread>

namespace helptest
{
struct Entry
{
    std::string name;
    std::string data;
    bool link = false;         ///< a Unix symbolic link whose target is data
    juce::int64 declared = -1; ///< the uncompressed size written in the archive; -1: the real one
};

inline juce::uint32 crc32 (const std::string& data)
{
    juce::uint32 crc = 0xffffffffu;
    for (unsigned char c : data)
    {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/** A stored (uncompressed) zip archive of these entries. */
inline juce::MemoryBlock zipOf (const std::vector<Entry>& entries)
{
    juce::MemoryOutputStream out, central;
    auto put16 = [] (juce::MemoryOutputStream& s, int v) { s.writeShort ((short) v); };
    auto put32 = [] (juce::MemoryOutputStream& s, juce::uint32 v) { s.writeInt ((int) v); };
    for (const auto& e : entries)
    {
        const auto offset = (juce::uint32) out.getPosition();
        const auto crc = crc32 (e.data);
        const auto size = (juce::uint32) e.data.size();
        const auto declared = e.declared < 0 ? size : (juce::uint32) e.declared;
        put32 (out, 0x04034b50);
        put16 (out, 10), put16 (out, 0), put16 (out, 0), put16 (out, 0), put16 (out, 0);
        put32 (out, crc), put32 (out, size), put32 (out, declared);
        put16 (out, (int) e.name.size()), put16 (out, 0);
        out.write (e.name.data(), e.name.size());
        out.write (e.data.data(), e.data.size());

        put32 (central, 0x02014b50);
        put16 (central, 0x031e); // made by Unix, so the mode bits count
        put16 (central, 10), put16 (central, 0), put16 (central, 0), put16 (central, 0), put16 (central, 0);
        put32 (central, crc), put32 (central, size), put32 (central, declared);
        put16 (central, (int) e.name.size()), put16 (central, 0), put16 (central, 0), put16 (central, 0),
            put16 (central, 0);
        put32 (central, (e.link ? 0120777u : 0100644u) << 16);
        put32 (central, offset);
        central.write (e.name.data(), e.name.size());
    }
    const auto centralOffset = (juce::uint32) out.getPosition();
    out << central.getMemoryBlock();
    put32 (out, 0x06054b50);
    put16 (out, 0), put16 (out, 0), put16 (out, (int) entries.size()), put16 (out, (int) entries.size());
    put32 (out, (juce::uint32) central.getDataSize()), put32 (out, centralOffset), put16 (out, 0);
    return out.getMemoryBlock();
}

inline juce::String sha256Of (const juce::MemoryBlock& bytes)
{
    return juce::SHA256 (bytes.getData(), bytes.getSize()).toHexString();
}

/** A good package: index.html, a tour page and an image. */
inline std::vector<Entry> goodPack (const std::string& marker = "v1")
{
    return { { "index.html", "<p>Sommaire " + marker + "</p>" },
             { "tutorials/", "" },
             { "tutorials/04-library.html", "<p>Bibliotheque</p>" },
             { "images/a.png", "png" } };
}

/** A scratch folder holding a help server (catalogue and packages) and an install folder. */
struct HelpServer
{
    juce::File root = juce::File::createTempFile ("qp-help");
    juce::File site = root.getChildFile ("site");
    juce::File install = root.getChildFile ("install");

    HelpServer() { site.createDirectory(); }
    ~HelpServer() { root.deleteRecursively(); }

    juce::String base() const { return juce::URL (site).toString (false) + "/"; }

    struct Pack
    {
        Pack (std::string l, std::string f, juce::MemoryBlock b, juce::int64 a = -1, juce::String d = {})
            : lang (std::move (l))
            , file (std::move (f))
            , bytes (std::move (b))
            , announced (a)
            , digest (std::move (d))
        {
        }

        std::string lang, file;
        juce::MemoryBlock bytes;
        juce::int64 announced = -1; ///< -1: the real size
        juce::String digest;        ///< empty: the real digest
    };

    /** Writes the packages and a catalogue listing them in this order. */
    void publish (const std::vector<Pack>& packs)
    {
        juce::String json = "{\"kind\":\"help\",\"packs\":[";
        for (size_t i = 0; i < packs.size(); ++i)
        {
            const auto& p = packs[i];
            site.getChildFile (p.file).replaceWithData (p.bytes.getData(), p.bytes.getSize());
            const auto size = p.announced >= 0 ? p.announced : (juce::int64) p.bytes.getSize();
            json << (i > 0 ? "," : "") << "{\"lang\":\"" << p.lang << "\",\"file\":\"" << p.file
                 << "\",\"sha256\":\"" << (p.digest.isNotEmpty() ? p.digest : sha256Of (p.bytes))
                 << "\",\"title\":\"t\",\"bytes\":" << juce::String (size) << ",\"pages\":3}";
        }
        json << "]}";
        site.getChildFile ("catalogue.json").replaceWithText (json);
    }
};

/** A web server on 127.0.0.1 serving fixed paths; "stall" paths send their headers and a few
    bytes and then nothing, "endless" paths send data until the client goes. */
class LoopbackServer
{
public:
    struct Route
    {
        juce::MemoryBlock body;
        enum Kind
        {
            normal,
            stall,
            endless
        } kind = normal;
    };

    std::map<juce::String, Route> routes;
    std::atomic<int> requests{ 0 };
    std::atomic<bool> stalling{ false };
    std::atomic<juce::int64> sentBytes{ 0 };

    LoopbackServer()
    {
        // A client that hangs up mid-body must not end the test process.
        std::signal (SIGPIPE, SIG_IGN);
        listener.createListener (0, "127.0.0.1");
        thread = std::thread ([this] { run(); });
    }

    ~LoopbackServer()
    {
        stopping = true;
        listener.close();
        thread.join();
    }

    juce::String base() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/"; }

private:
    void run()
    {
        while (!stopping)
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;
            serve (*client);
        }
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::String request;
        char c = 0;
        while (!request.endsWith ("\r\n\r\n") && request.length() < 8192)
        {
            if (client.waitUntilReady (true, 2000) != 1 || client.read (&c, 1, true) != 1)
                return;
            request += c;
        }
        ++requests;
        const auto path =
            request.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        const auto found = routes.find (path);
        if (found == routes.end())
        {
            send (client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        const auto& route = found->second;
        if (route.kind == Route::endless)
        {
            send (client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
            juce::MemoryBlock chunk (65536, true);
            while (!stopping && sentBytes < (juce::int64) 512 * 1024 * 1024)
            {
                if (client.waitUntilReady (false, 200) != 1)
                    continue;
                const int n = client.write (chunk.getData(), (int) chunk.getSize());
                if (n <= 0)
                    return;
                sentBytes += n;
            }
            return;
        }
        const juce::int64 length = route.kind == Route::stall ? 1000000 : (juce::int64) route.body.getSize();
        send (client, "HTTP/1.1 200 OK\r\nContent-Length: " + juce::String (length)
                          + "\r\nConnection: close\r\n\r\n");
        if (route.kind == Route::stall)
        {
            client.write ("PK", 2);
            stalling = true;
            while (!stopping && client.isConnected())
            {
                // Wakes when the client closes its end.
                if (client.waitUntilReady (true, 100) == 1)
                {
                    char ignored[64];
                    if (client.read (ignored, sizeof (ignored), false) <= 0)
                        break;
                }
            }
            stalling = false;
            return;
        }
        client.write (route.body.getData(), (int) route.body.getSize());
    }

    static void send (juce::StreamingSocket& client, const juce::String& text)
    {
        client.write (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    }

    juce::StreamingSocket listener;
    std::atomic<bool> stopping{ false };
    std::thread thread;
};
} // namespace helptest
