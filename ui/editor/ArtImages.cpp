/*
 * Decodes embedded images on demand or on up to three background threads, and keeps each result
 * for later callers. The free functions at the end forward to one Store, whose entries move from
 * queued to decoding to done and never back. Whoever sets an entry to decoding, a pool job or the
 * calling thread, reads and decodes the file with the lock released, then publishes the result and
 * wakes the waiters. One mutex guards the entries, both queues, the shared images and the
 * switches. Failed lookups end as done too, with an invalid image.
 */
#include "ui/editor/ArtImages.h"

#include "resources/EmbeddedResources.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

namespace korvex::art
{
namespace
{
const juce::String skinPrefix { "skin:" };

// Every failure ends as an invalid image: empty data, an unknown format, a broken file or too
// little memory for the pixels.
juce::Image decode (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};
    // `false` makes the stream read the block in place, so the block has to outlive it.
    juce::MemoryInputStream in (bytes, false);
    auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
    if (format == nullptr)
        return {};
    in.setPosition (0);
    juce::Image decoded;
    try
    {
        decoded = format->decodeImage (in);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
    if (! decoded.isValid())
        return {};
#if JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS
    return decoded; // the framework's native images are software images here
#else
    return juce::SoftwareImageType().convert (decoded).convertedToFormat (juce::Image::ARGB);
#endif
}

juce::Image placeholder (const juce::String& archivePath, const juce::MemoryBlock& bytes)
{
    // The size from the PNG header, without decoding.
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // A PNG has an 8-byte signature, a 4-byte chunk length, then "IHDR" at offset 12, the width at
    // 16 and the height at 20, so 24 bytes are enough.
    if (bytes.getSize() < 24 || std::memcmp (b + 12, "IHDR", 4) != 0)
        return {};
    // Big-endian: the bytes 00 00 01 2C give 1 * 256 + 44 = 300.
    auto be32 = [] (const juce::uint8* p) { return static_cast<int> ((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]); };
    const int w = be32 (b + 16), h = be32 (b + 20);
    if (w <= 0 || h <= 0 || w > 8192 || h > 32768)
        return {};

    // The colour comes from the path's hash, so a path looks the same in every run and different
    // paths mostly differ. The OR makes it opaque.
    const auto tone = juce::Colour (static_cast<juce::uint32> (archivePath.hashCode()) | 0xff000000u).withSaturation (0.35f).withBrightness (0.45f);
    juce::Image img (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Graphics g (img);
    g.fillAll (tone);
    g.setColour (tone.darker (0.5f));
    for (int x = 0; x < w; x += 50)
        g.fillRect (x, 0, 1, h);
    for (int y = 0; y < h; y += 50)
        g.fillRect (0, y, w, 1);
    g.setColour (tone.brighter (0.8f));
    g.drawRect (0, 0, w, h, 2);
    return img;
}

std::size_t pixelBytes (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    // Uses the row stride, so padding at the end of rows counts: a stride of 400 bytes over 50
    // rows is 20000.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return static_cast<std::size_t> (data.lineStride) * static_cast<std::size_t> (data.height);
}

// The process's art: decoded images by path, identical files sharing one image, and the background
// decoders. Deleted when the framework shuts down (in a plug-in: when its module is unloaded), after
// the decoders have stopped.
class Store : public juce::DeletedAtShutdown
{
public:
    Store() = default;

    ~Store() override
    {
        {
            // Queued work is dropped; a decode in progress is waited for however long it takes (the
            // pool's own timeout would kill its thread).
            std::unique_lock<std::mutex> guard (lock);
            stopping = true;
            queue.clear();
            firstQueue.clear();
            changed.wait (guard, [this] { return running == 0; });
        }
        // A job's last notify comes after `running` has dropped, so a job may still be returning
        // here. Destroying the pool joins its threads while the mutex and the condition variable
        // still exist. The lock is released by now, since a thread that needed it could not finish
        // otherwise.
        decoders.reset();
        clearSingletonInstance();
    }

    juce::Image get (const juce::String& path)
    {
        std::unique_lock<std::mutex> guard (lock);
        // A wake-up may concern another path or a job's end, so the entry is looked up and judged
        // again each time round.
        for (;;)
        {
            auto found = entries.find (path);
            // A path seen for the first time is entered as queued and falls straight into the
            // branch below, so this thread decodes it.
            if (found == entries.end())
                found = entries.emplace (path, Entry {}).first;
            auto& entry = found->second;
            if (entry.state == State::done)
                return entry.image;
            if (entry.state == State::queued)
            {
                entry.state = State::decoding; // taken from the queue: no decoder starts it now
                // decodeAndStore takes the same non-recursive mutex, so holding it across the call
                // would deadlock.
                guard.unlock();
                return decodeAndStore (path);
            }
            changed.wait (guard); // a decoder has it; it is nearly done
        }
    }

    juce::Image getIfReady (const juce::String& path)
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto found = entries.find (path);
        if (found != entries.end() && found->second.state == State::done)
            return found->second.image;
        // `found` stays at end() after the insertion, and that is how the next test recognises a
        // new path. A path being decoded passes both tests and is not queued again.
        if (found == entries.end())
            entries.emplace (path, Entry {});
        if (found == entries.end() || found->second.state == State::queued)
        {
            queue.push_front (path); // an older place in the queue is skipped once it is decoded
            startDecoders();
        }
        return {};
    }

    bool ready (const juce::String& path)
    {
        const std::lock_guard<std::mutex> guard (lock);
        const auto found = entries.find (path);
        // Also true for a path whose lookup failed: the decode is over, but the image may be
        // invalid.
        return found != entries.end() && found->second.state == State::done;
    }

    void enqueueFirst (const juce::StringArray& paths)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // emplace yields the existing entry or a new queued one, so one test covers both. With A
        // decoding and B unseen, asking for A and B queues only B.
        for (const auto& path : paths)
            if (entries.emplace (path, Entry {}).first->second.state == State::queued)
                firstQueue.push_back (path); // a place in the other queue is skipped once it is decoded
        startDecoders();
    }

    void enqueue (const juce::StringArray& paths)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // `second` is true only for a newly inserted path, so one that is known in whatever state
        // is not queued again.
        for (const auto& path : paths)
            if (entries.emplace (path, Entry {}).second)
                queue.push_back (path);
        startDecoders();
    }

    bool waitUntilIdle (int timeoutMs)
    {
        std::unique_lock<std::mutex> guard (lock);
        // `running` counts pool jobs, so a decode that image() makes on its caller's thread is not
        // waited for.
        return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return queue.empty() && firstQueue.empty() && running == 0; });
    }

    std::size_t heldBytes()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return bytesHeld;
    }

    void withhold (const juce::String& path)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Read when a decode starts, so a path that is already decoded keeps its image.
        withheld.insert (path);
    }

    bool isWithheld (const juce::String& path)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return withheld.count (path) != 0;
    }

    void usePlaceholders()
    {
        const std::lock_guard<std::mutex> guard (lock);
        placeholders = true;
    }

    // Atomic so that painters can poll it without the lock. It wraps around eventually, so compare
    // it for change, not for order.
    std::atomic<std::uint32_t> finished { 0 };

    // `true` forbids a second instance after the first is deleted. getInstance() then returns
    // null, which is why each free function tests for it.
    JUCE_DECLARE_SINGLETON (Store, true)

private:
    enum class State { queued, decoding, done };
    struct Entry
    {
        State state = State::queued;
        juce::Image image;
    };

    // Drains the queue; a new one is started when work is queued and fewer are running.
    class DecodeJob : public juce::ThreadPoolJob
    {
    public:
        explicit DecodeJob (Store& s) : juce::ThreadPoolJob ("art decode"), store (s) {}
        JobStatus runJob() override
        {
            while (! shouldExit())
            {
                const auto path = store.takeQueued();
                if (path.isEmpty())
                    break;
                store.decodeAndStore (path);
            }
            // Each job counted in startDecoders has to come through here once; otherwise
            // waitUntilIdle would time out and the destructor would wait for ever.
            store.decoderFinished();
            return jobHasFinished;
        }

    private:
        Store& store;
    };

    // Caller holds the lock.
    void startDecoders()
    {
        if (stopping || (queue.empty() && firstQueue.empty()))
            return;
        if (decoders == nullptr)
            decoders = std::make_unique<juce::ThreadPool> (numDecoders, 0, juce::Thread::Priority::low);
        // Tops the jobs up to three even for a single path; a job that finds nothing to take
        // simply ends. The count rises here, under the lock, so a job that has not started yet
        // already keeps the store from looking idle.
        while (running < numDecoders)
        {
            ++running;
            decoders->addJob (new DecodeJob (*this), true);
        }
    }

    // Hands out the next path still waiting and marks it as decoding in the same locked step, so
    // no two threads decode it. Places whose path was taken meanwhile are dropped on the way. An
    // empty string means no work, or shutdown.
    juce::String takeQueued()
    {
        const std::lock_guard<std::mutex> guard (lock);
        while (! (queue.empty() && firstQueue.empty()) && ! stopping)
        {
            // Chosen afresh for each path, so one added to the first queue overtakes the rest as
            // soon as a decoder is free.
            auto& from = firstQueue.empty() ? queue : firstQueue;
            const auto path = from.front();
            from.pop_front();
            auto found = entries.find (path);
            if (found != entries.end() && found->second.state == State::queued)
            {
                found->second.state = State::decoding;
                return path;
            }
        }
        return {};
    }

    void decoderFinished()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            --running;
        }
        changed.notify_all();
    }

    // Decodes outside the lock, then publishes the image (or its absence) to every waiter.
    juce::Image decodeAndStore (const juce::String& path)
    {
        // The caller has already set the entry to decoding and must not hold the lock. Both
        // switches are copied once, so one setting applies to the whole decode.
        bool standIn = false, hidden = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            standIn = placeholders;
            hidden = withheld.count (path) != 0;
        }
        juce::MemoryBlock data;
        // A withheld path leaves `data` empty and then goes the way of a missing file.
        // "skin:knob.png" is looked up as "knob.png" in the skin archive.
        if (! hidden && path.startsWith (skinPrefix))
        {
            if (const auto* entry = getSkinArchiveEntry (path.substring (skinPrefix.length())))
                data = *entry;
        }
        else if (! hidden)
        {
            getAssetArchive().readEntry (path, data);
        }

        // Identical files (the artwork has some) share one image: 64 bits of hash and the length.
        const ContentKey key { data.getSize(), std::hash<std::string_view>() (std::string_view (static_cast<const char*> (data.getData()), data.getSize())) };
        // Missing files all have the same key, but only valid images enter byContent, so they
        // never match one another there.
        juce::Image image;
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (auto same = byContent.find (key); same != byContent.end() && ! standIn)
                image = same->second;
        }
        if (! image.isValid())
            image = standIn ? placeholder (path, data) : decode (data);
        if (! image.isValid())
            juce::Logger::writeToLog ("Korvex: missing art " + path);

        {
            const std::lock_guard<std::mutex> guard (lock);
            if (image.isValid() && ! standIn)
            {
                // Two threads can decode identical files at the same time, since the lock is free
                // meanwhile. The second finds the key taken, drops its copy and adds nothing to
                // the byte count, so two such files of 20000 bytes count as 20000.
                auto [same, added] = byContent.emplace (key, image);
                if (added)
                    bytesHeld += pixelBytes (image);
                else
                    image = same->second; // decoded twice at once: keep the first
            }
            else if (image.isValid())
            {
                bytesHeld += pixelBytes (image);
            }
            auto& entry = entries[path];
            entry.image = image; // a missing image is looked up once, too
            entry.state = State::done;
        }
        // Raised only after the entry is done. The other way round, a painter could react to the
        // new count, still find no image and then miss the change.
        finished.fetch_add (1, std::memory_order_release);
        changed.notify_all();
        return image;
    }

    using ContentKey = std::pair<std::size_t, std::size_t>;
    static constexpr int numDecoders = 3;

    std::mutex lock;
    std::condition_variable changed;
    std::map<juce::String, Entry> entries;
    std::map<ContentKey, juce::Image> byContent;
    std::deque<juce::String> queue;
    std::deque<juce::String> firstQueue; // ahead of the queue: what the editor's first frame draws
    // Jobs handed to the pool and not yet finished, whether or not they have started.
    int running = 0;
    bool stopping = false;
    std::size_t bytesHeld = 0;
    std::unique_ptr<juce::ThreadPool> decoders;
    // The test rig's switches.
    std::set<juce::String> withheld;
    bool placeholders = false;
};

JUCE_IMPLEMENT_SINGLETON (Store)
} // namespace

juce::Image image (const juce::String& archivePath)
{
    auto* store = Store::getInstance();
    return store != nullptr ? store->get (archivePath) : juce::Image();
}

juce::Image imageIfReady (const juce::String& archivePath)
{
    auto* store = Store::getInstance();
    return store != nullptr ? store->getIfReady (archivePath) : juce::Image();
}

bool isReady (const juce::String& archivePath)
{
    auto* store = Store::getInstance();
    return store != nullptr && store->ready (archivePath);
}

void prefetch (const juce::StringArray& archivePaths)
{
    if (auto* store = Store::getInstance())
        store->enqueue (archivePaths);
}

void prefetchFirst (const juce::StringArray& archivePaths)
{
    if (auto* store = Store::getInstance())
        store->enqueueFirst (archivePaths);
}

juce::StringArray everyPageArt()
{
    // Built once, on the first call; callers get a copy.
    static const juce::StringArray names = []
    {
        auto& archive = getAssetArchive();
        juce::StringArray all = archive.entryNames ("revision/", ".png");
        all.addArray (archive.entryNames ("legacy/", ".png"));

        // The amplifier page (the one the editor opens on) first: its art, then the legacy controls.
        auto firstPage = [] (const juce::String& n)
        {
            if (n == "revision/pages/BG ALL.png")
                return 0;
            if (n.startsWith ("revision/pages/AMP ") || n.startsWith ("revision/pages/KORVEX ") || n.startsWith ("revision/pages/DROVAK "))
                return 1;
            // Lower ranks come first: the background 0, the amplifier page's other art 1, legacy
            // controls 2, other revision art 3. The stable sort keeps the archive's order within a
            // rank.
            return n.startsWith ("legacy/") ? 2 : 3;
        };
        std::stable_sort (all.strings.begin(), all.strings.end(),
                          [&] (const juce::String& a, const juce::String& b) { return firstPage (a) < firstPage (b); });
        return all;
    }();
    return names;
}

std::uint32_t generation()
{
    auto* store = Store::getInstance();
    return store != nullptr ? store->finished.load (std::memory_order_acquire) : 0u;
}

bool waitForPrefetch (int timeoutMs)
{
    auto* store = Store::getInstance();
    // With the store gone nothing is left to wait for, which counts as idle.
    return store == nullptr || store->waitUntilIdle (timeoutMs);
}

std::size_t decodedBytes()
{
    auto* store = Store::getInstance();
    return store != nullptr ? store->heldBytes() : 0u;
}

const juce::MemoryBlock& bytes (const juce::String& archivePath)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const juce::MemoryBlock none;
    auto* store = Store::getInstance();
    return store != nullptr && store->isWithheld (archivePath) ? none : getAssetArchiveEntry (archivePath);
}

void withhold (const juce::String& archivePath)
{
    if (auto* store = Store::getInstance())
        store->withhold (archivePath);
}

void usePlaceholders()
{
    if (auto* store = Store::getInstance())
        store->usePlaceholders();
}
} // namespace korvex::art
