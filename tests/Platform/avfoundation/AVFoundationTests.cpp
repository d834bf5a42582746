/*
 * Exercises the media classes against real files written to disk: time arithmetic, URL parsing,
 * which paths may be read, asset loading, frame reading and playback. Most tests take the sample
 * movie or a damaged copy of it, load an asset, and check its key status and tracks before handing
 * a video track to a reader or the asset to a player item. A reader's output is attached before
 * reading starts and then drained until it returns null, after which the reader's status tells
 * completion from failure. Playback runs on the main run loop's clock, which the test advances by
 * hand, so time and notifications move only when it says so.
 */
#include "tests/Platform/avfoundation/MediaTestSupport.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <malloc.h>

using namespace avf;
using media_test::MediaTest;

TEST(MediaTime, ComparesAcrossTimescalesAndKeepsInvalidTimesApart)
{
    // Equal instants in different timescales must compare equal: 1/2 and 300/600 are both half a
    // second.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 2), CMTimeMake(300, 600)), 0);
    // 1/30 is 3000/90000, one tick short of 3001/90000, so a comparison that first rounded to a
    // coarse unit would miss the difference.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(1, 30), CMTimeMake(3001, 90000)), -1);
    // Bringing both times to one timescale by cross-multiplying gives 2^62 * 600, far beyond 64
    // bits; the comparison has to stay right all the same.
    EXPECT_EQ(CMTimeCompare(CMTimeMake(int64_t(1) << 62, 1), CMTimeMake(1, 600)), 1); // no overflow
    // An invalid time sorts before a valid one and equal to itself. The frame loop further down
    // relies on this when it starts from an invalid last time.
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeZero), -1);
    EXPECT_EQ(CMTimeCompare(kCMTimeInvalid, kCMTimeInvalid), 0);
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMakeWithSeconds(2.5, 1)), 3.0); // timescale 1 rounds
    EXPECT_TRUE(std::isnan(CMTimeGetSeconds(kCMTimeInvalid)));
    // An infinite number of seconds has no tick count, so the result comes back without its valid
    // flag.
    EXPECT_FALSE(CMTimeMakeWithSeconds(INFINITY, 600).flags & kCMTimeFlagsValid);
}

TEST(MediaURL, ParsesSchemesAndLocalPathsOnly)
{
    struct Case
    {
        const char* text;
        bool valid;
        bool file;
        const char* path;
    } cases[] = {
        {"file:///data/movie.mp4", true, true, "/data/movie.mp4"},
        {"file://localhost/data/a%20b.mp4", true, true, "/data/a b.mp4"},
        {"file://otherhost/data/movie.mp4", false, false, ""},
        {"file:///data/a%00.mp4", false, false, ""},
        {"file:relative.mp4", false, false, ""},
        {"http://example.com/movie.mp4", true, false, ""},
        {"HTTPS://example.com/m.mp4", true, false, ""},
        {"movie.mp4", false, false, ""},
        {":nothing", false, false, ""},
    };
    // The table pairs each accepted form with a near miss. A file URL may name no host or
    // localhost but no other host, its path must be absolute, and percent escapes are decoded, so
    // %20 becomes a space while an escaped zero byte makes the whole URL invalid. A network URL is
    // valid but is not a file URL, and so its path is not compared.
    for (const Case& c : cases)
    {
        const URL url = URL::WithString(c.text);
        EXPECT_EQ(url.IsValid(), c.valid) << c.text;
        EXPECT_EQ(url.IsFileURL(), c.file) << c.text;
        if (c.file)
        {
            EXPECT_EQ(url.Path(), c.path) << c.text;
        }
    }
    // The scheme is given in lower case however it was written, so callers can compare it
    // directly.
    EXPECT_EQ(URL::WithString("HTTPS://example.com/m.mp4").Scheme(), "https");
}

TEST_F(MediaTest, ReadsFilesOnlyInsideTheReadableFolders)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path outside = fs::temp_directory_path() / ("velto-media-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    const fs::path secret = outside / "secret.mp4";
    fs::copy_file(media_test::MoviePath(), secret, fs::copy_options::overwrite_existing);
    const fs::path link = media_test::Folder() / "link.mp4";
    // A link left behind by an aborted run would make create_symlink throw, so it is removed
    // first; removing a missing file is no error.
    fs::remove(link);
    fs::create_symlink(secret, link);

    EXPECT_TRUE(IsReadableMediaPath(media_test::MoviePath()));
    EXPECT_FALSE(IsReadableMediaPath(secret.string()));
    // This path begins with the readable folder and leaves it again through "..", so comparing the
    // start of the text alone would accept it.
    EXPECT_FALSE(IsReadableMediaPath((media_test::Folder() / ".." / outside.filename() / "secret.mp4").string()));
    EXPECT_FALSE(IsReadableMediaPath(link.string())); // a link out of the folder
    EXPECT_FALSE(IsReadableMediaPath((media_test::Folder() / "missing.mp4").string()));
    EXPECT_FALSE(IsReadableMediaPath(media_test::Folder().string())); // a folder is no file
    // A sibling folder whose name starts like the readable one.
    const fs::path sibling = media_test::Folder().string() + "x";
    fs::create_directories(sibling);
    fs::copy_file(media_test::MoviePath(), sibling / "m.mp4", fs::copy_options::overwrite_existing);
    // The sibling's path has the readable folder's whole path as its beginning, so a match must
    // end at a separator and not in the middle of a name.
    EXPECT_FALSE(IsReadableMediaPath((sibling / "m.mp4").string()));

    // The asset outside fails its keys with a reason.
    AVURLAssetRef asset = LoadedAsset(secret.string());
    NSErrorRef error;
    // The refusal arrives as a failed key on a real asset object, not as a null asset, and the
    // error is filled in through the second argument.
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", &error), AVKeyValueStatusFailed);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedFailureReason.find("not in a folder"), std::string::npos);
    fs::remove_all(outside);
    fs::remove_all(sibling);
    fs::remove(link);
}

TEST_F(MediaTest, AssetLoadsTheSampleMoviesTracksAndDuration)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->StatusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_EQ(asset->StatusOfValueForKey("playable", nullptr), AVKeyValueStatusLoaded);
    EXPECT_TRUE(asset->IsPlayable());
    const auto video = asset->TracksWithMediaType(AVMediaTypeVideo);
    // This one asserts, because the lines below index the first track.
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].naturalSize.width, databuild::kSampleMovieWidth);
    EXPECT_EQ(video[0].naturalSize.height, databuild::kSampleMovieHeight);
    EXPECT_EQ(asset->TracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    EXPECT_NEAR(CMTimeGetSeconds(asset->Duration()), 3.0, 0.05);
    // A text without a scheme gives an invalid URL, and an invalid URL gives no asset at all.
    EXPECT_FALSE(AVURLAsset::Create(URL::WithString("no scheme")));
}

TEST_F(MediaTest, LoadingAnAssetAgainAndAgainHoldsNoMoreMemory)
{
    // Each load opens the container with its own read buffer (32 KiB) and
    // closes it again.
    for (int i = 0; i < 5; ++i)
        LoadedAsset(media_test::MoviePath());
    // The count is taken after five loads so that memory allocated once, on first use, is not
    // mistaken for growth.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(LoadedAsset(media_test::MoviePath())->IsPlayable());
    const size_t after = mallinfo2().uordblks;
    // One lost 32 KiB buffer per load would add 3200 KiB over 100 loads, three times the 1 MiB
    // allowed here, while ordinary heap noise stays below it. The subtraction in the message is
    // only evaluated when the check fails, and then after is the larger, so the unsigned
    // difference can't wrap.
    EXPECT_LT(after, before + 1024 * 1024) << "grew by " << (after - before) << " bytes";
}

TEST_F(MediaTest, AssetsOfDamagedFilesFailOrHaveNothingToPlay)
{
    std::vector<uint8_t> bytes = media_test::MovieBytes();
    // The filler is the same on each run, so a failure can be repeated. As 131 is odd, the bytes
    // pass through all 256 values before they repeat: 7, 138, 13 and so on.
    std::vector<uint8_t> garbage(4096);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 131 + 7);
    // The video track's sample entry and its stream description's object
    // type renamed to a codec no decoder knows.
    std::vector<uint8_t> unknownCodec = bytes;
    const uint8_t entry[4] = {'m', 'p', '4', 'v'}, esds[4] = {'e', 's', 'd', 's'};
    // Both searches find the first match in the file, so this depends on the sample movie having
    // these four letters nowhere earlier than in its video track.
    const auto at = std::search(unknownCodec.begin(), unknownCodec.end(), entry, entry + 4);
    const auto description = std::search(unknownCodec.begin(), unknownCodec.end(), esds, esds + 4);
    ASSERT_NE(at, unknownCodec.end());
    ASSERT_LT(description + 21, unknownCodec.end());
    // The replacement is as long as the name it overwrites. Box sizes and chunk offsets elsewhere
    // in the file therefore stay right, and only the codec is unknown.
    std::copy_n("zzzz", 4, at);
    // Counted from the box's name, the object type follows 4 bytes of name, 4 of version and
    // flags, a tag with a four-byte length (5), the stream's id and flags (3) and a second tag
    // with its length (5): 4 + 4 + 5 + 3 + 5 = 22 bytes up to and including it when the first tag
    // is counted from 8, so it sits at index 21. Shorter length fields would move it, which this
    // check would show.
    ASSERT_EQ(description[21], 0x20) << "MPEG-4 visual";
    description[21] = 0xfe;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"empty.mp4", {}},
        {"garbage.mp4", garbage},
        {"head.mp4", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64)},
        {"unknown-codec.mp4", unknownCodec},
    };
    for (const auto& [name, content] : files)
    {
        AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile(name, content));
        NSErrorRef error;
        const AVKeyValueStatus status = asset->StatusOfValueForKey("playable", &error);
        // Whatever the damage, no video track may be offered; this holds for each of the four
        // files.
        EXPECT_TRUE(asset->TracksWithMediaType(AVMediaTypeVideo).empty()) << name;
        if (name == "unknown-codec.mp4")
            continue; // the demuxer may still offer its data as another kind of track
        // Either outcome is right for a damaged file: the key fails, or it loads and the asset
        // says it can't be played.
        EXPECT_TRUE(status == AVKeyValueStatusFailed || !asset->IsPlayable()) << name;
        if (status == AVKeyValueStatusFailed)
        {
            EXPECT_TRUE(error && !error->localizedFailureReason.empty()) << name;
        }
    }
}

TEST_F(MediaTest, AMovieOfACodecOutsideTheAcceptedDecodersOffersNoTrackOfIt)
{
    // A decoder exists for the video's codec, but it is not one the player
    // accepts. The audio still plays.
    const std::vector<uint8_t> bytes = media_test::MovieOfSoundOnly();
    // An empty result means the movie could not be made, and the checks below would then tell
    // nothing about codecs.
    ASSERT_FALSE(bytes.empty());
    AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile("mpeg2-video.mp4", bytes));
    EXPECT_EQ(asset->StatusOfValueForKey("playable", nullptr), AVKeyValueStatusLoaded);
    EXPECT_TRUE(asset->TracksWithMediaType(AVMediaTypeVideo).empty());
    EXPECT_EQ(asset->TracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    EXPECT_TRUE(asset->IsPlayable());
}

namespace
{
// Bits of a byte string, most significant first, as a video header packs them.
struct HeaderBits
{
    // A reference, so Write changes the caller's movie in place; the vector must outlive this
    // object.
    std::vector<uint8_t>& bytes;
    // Position of the next bit to read, counted from the start of the whole vector. Read moves it
    // on; Write leaves it alone.
    size_t bit;
    // Returns the next n bits as a number. With n above 32 only the last 32 bits survive, which
    // does no harm where the call is made just to skip a field. Running past the end throws from
    // at(). For example bit 9 is in byte 1 and is shifted down by 7 - 1 = 6.
    uint32_t Read(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit)
            v = v << 1 | uint32_t(bytes.at(bit / 8) >> (7 - bit % 8) & 1);
        return v;
    }
    // Stores the low n bits of v from the absolute bit position at; higher bits of v are dropped.
    void Write(size_t at, int n, uint32_t v)
    {
        for (int i = 0; i < n; ++i)
        {
            const size_t b = at + size_t(i);
            const uint8_t mask = uint8_t(0x80 >> (b % 8));
            // Sets or clears just the masked bit, since a field may begin or end within a byte
            // whose other bits belong to its neighbours.
            bytes.at(b / 8) = uint8_t((v >> (n - 1 - i) & 1) ? bytes[b / 8] | mask : bytes[b / 8] & ~mask);
        }
    }
};

// The sample movie with its video claiming frames of width x height: in the
// track's sample entry and in the stream header of its description (the
// video object layer); the coded frames are still 320 x 240. Empty when the
// file is not as expected.
std::vector<uint8_t> MovieClaimingFrameSize(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes = media_test::MovieBytes();
    const uint8_t entry[4] = {'m', 'p', '4', 'v'}, layer[3] = {0, 0, 1};
    const auto at = std::search(bytes.begin(), bytes.end(), entry, entry + 4);
    // The distance test also covers a failed search, where it is 0. Width and height are 16-bit
    // big-endian numbers at 28 and 30 bytes from the entry's name; 320 is stored as 1, 64 and 240
    // as 0, 240.
    if (bytes.end() - at < 32 || at[28] != 320 >> 8 || at[29] != (320 & 255) || at[31] != 240)
        return {};
    // High byte first: a width of 4097 is written as 16, 1.
    at[28] = uint8_t(width >> 8), at[29] = uint8_t(width), at[30] = uint8_t(height >> 8), at[31] = uint8_t(height);
    auto vol = at;
    // Looks from the sample entry onwards for a start code, 0 0 1, whose next byte is 0x20 to
    // 0x2f, the range for a video object layer. Searching from vol + 1 steps past a code of
    // another kind. A failed search leaves vol at the end, which stops the loop before vol[3] is
    // read.
    do
        vol = std::search(vol + 1, bytes.end(), layer, layer + 3);
    while (bytes.end() - vol > 16 && (vol[3] & 0xf0) != 0x20);
    if (bytes.end() - vol <= 16)
        return {};
    // Starts behind the start code's four bytes. From here the fields have to be read strictly in
    // order, because optional ones shift all that follow.
    HeaderBits bits{bytes, size_t(vol - bytes.begin() + 4) * 8};
    bits.Read(9); // random access, object type
    if (bits.Read(1)) // layer identifier: version, priority
        bits.Read(7);
    if (bits.Read(4) == 15) // extended pixel aspect
        bits.Read(16);
    if (bits.Read(1)) // control parameters: chroma, delay, then buffer parameters
    {
        // Two bits of chroma format and one of low delay, then the flag for the buffer parameters,
        // which with their marker bits take 79 bits.
        bits.Read(3);
        if (bits.Read(1))
            bits.Read(79);
    }
    if (bits.Read(2) != 0) // rectangular only
        return {};
    // A marker bit; others like it stand between the fields below and are skipped the same way.
    bits.Read(1);
    const uint32_t resolution = bits.Read(16);
    bits.Read(1);
    // The increment lies below the resolution, so its length follows from resolution - 1: 30 gives
    // 29, which needs 5 bits. A resolution of 1 would give 0 bits, but the field has at least one.
    if (bits.Read(1)) // fixed rate: an increment of as many bits as the resolution needs
        bits.Read(std::max(1, int(std::bit_width(resolution - 1))));
    bits.Read(1);
    const size_t widthAt = bits.bit;
    // Finding the known size here proves that the parse reached the right place before anything is
    // overwritten. The reads depend on running left to right: width, marker, height.
    if (bits.Read(13) != 320 || bits.Read(1) != 1 || bits.Read(13) != 240)
        return {};
    bits.Write(widthAt, 13, width);
    // The height begins 14 bits after the width, 13 for the width and one for the marker, which is
    // left as it was. Thirteen bits hold up to 8191, so the 8000 used below fits.
    bits.Write(widthAt + 14, 13, height);
    return bytes;
}
} // namespace

TEST_F(MediaTest, AMovieOfFramesLargerThanTheLargestSideOffersNoVideoTrack)
{
    // A frame side above 4096 is refused before anything is decoded; the
    // sound still plays.
    const struct
    {
        // Each side is tried at the limit, 4096, and one above it with the other side small, so a
        // check of only one side or of the area would be caught.
        uint32_t width, height;
        bool video;
    } cases[] = {{4096, 240, true}, {320, 4096, true}, {4097, 240, false}, {320, 4097, false}, {8000, 6000, false}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = MovieClaimingFrameSize(c.width, c.height);
        ASSERT_FALSE(bytes.empty());
        const std::string name = "claims-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".mp4";
        AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile(name, bytes));
        EXPECT_EQ(asset->StatusOfValueForKey("playable", nullptr), AVKeyValueStatusLoaded) << name;
        const std::vector<AVAssetTrack> video = asset->TracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), c.video ? 1u : 0u) << name;
        if (c.video)
        {
            // The track reports the claimed size, which shows that the patched headers were really
            // read and that the refusals come from them.
            EXPECT_EQ(video[0].naturalSize.width, c.width) << name;
            EXPECT_EQ(video[0].naturalSize.height, c.height) << name;
        }
        EXPECT_EQ(asset->TracksWithMediaType(AVMediaTypeAudio).size(), 1u) << name;
        EXPECT_TRUE(asset->IsPlayable()) << name;
    }
}

namespace
{
// A reader with the output attached to it. The output is null when the asset offers no video
// track.
struct Reading
{
    AVAssetReaderRef reader;
    AVAssetReaderTrackOutputRef output;
};

// Reads the first video track over the asset's whole duration. Without such a track the reader is
// returned unstarted. The result of StartReading is not checked here, so callers look at the
// reader's status.
Reading StartReader(const AVURLAssetRef& asset)
{
    Reading r;
    r.reader = AVAssetReader::Create(asset, nullptr);
    auto tracks = asset->TracksWithMediaType(AVMediaTypeVideo);
    if (tracks.empty())
        return r;
    r.output = AVAssetReaderTrackOutput::Create(tracks[0], kCVPixelFormatType_32BGRA);
    // As on the platform, an output copies its sample data until told not to.
    EXPECT_TRUE(r.output->AlwaysCopiesSampleData());
    r.output->SetAlwaysCopiesSampleData(false);
    EXPECT_FALSE(r.output->AlwaysCopiesSampleData());
    // The range and the output are both set before StartReading, since a started reader takes no
    // further output.
    r.reader->SetTimeRange(kCMTimeZero, asset->Duration());
    if (r.reader->CanAddOutput(r.output))
        r.reader->AddOutput(r.output);
    r.reader->StartReading();
    return r;
}
} // namespace

TEST_F(MediaTest, ReaderDecodesEveryFrameOnceInOrderAsBGRA)
{
    // With B-frames the decoder still holds frames when the file ends.
    for (const std::string& path : {media_test::MoviePath(), media_test::BFrameMoviePath()})
    {
        SCOPED_TRACE(path);
        AVURLAssetRef asset = LoadedAsset(path);
        Reading r = StartReader(asset);
        ASSERT_EQ(r.reader->Status(), AVAssetReaderStatusReading);
        // An invalid time compares below a valid one, so the first frame passes the order check
        // without a special case.
        CMTime last = kCMTimeInvalid;
        int count = 0;
        while (CMSampleBufferRef sample = r.output->CopyNextSampleBuffer())
        {
            const CVPixelBuffer& pixels = *sample->imageBuffer;
            ASSERT_EQ(pixels.width, databuild::kSampleMovieWidth);
            ASSERT_EQ(pixels.height, databuild::kSampleMovieHeight);
            ASSERT_EQ(pixels.pixelFormat, kCVPixelFormatType_32BGRA);
            ASSERT_EQ(pixels.data.size(), size_t(pixels.bytesPerRow) * size_t(pixels.height));
            // Strictly increasing times rule out both a repeated frame and frames handed out in
            // decoding order.
            EXPECT_EQ(CMTimeCompare(last, sample->presentationTime), -1) << count;
            EXPECT_NEAR(CMTimeGetSeconds(sample->presentationTime), count / 30.0, 1e-6);
            // The number is read back from the picture itself, so it also catches a right time
            // paired with the wrong picture; compression is allowed to put it off by one.
            EXPECT_NEAR(media_test::FrameNumber(pixels), count, 1) << count;
            // Grey band: blue, green and red alike; alpha opaque.
            const uint8_t* px = pixels.data.data() + 10 * pixels.bytesPerRow + 40;
            EXPECT_NEAR(px[0], px[2], 3);
            EXPECT_EQ(px[3], 255);
            last = sample->presentationTime;
            ++count;
        }
        // The full count shows that the frames still held in the decoder at the end of the file
        // are flushed out and not lost.
        EXPECT_EQ(count, databuild::kSampleMovieFrames);
        EXPECT_EQ(r.output->DecodedFrameCount(), databuild::kSampleMovieFrames);
        EXPECT_EQ(r.reader->Status(), AVAssetReaderStatusCompleted);
        // Asking again after the end keeps giving null and does not start over.
        EXPECT_FALSE(r.output->CopyNextSampleBuffer());
    }
}

TEST_F(MediaTest, AReaderGivesTheFramesOfItsRangeAndNoneAtItsEnd)
{
    // Frames are 1/30 s apart; a range of 20 frames' time ends on frame 20,
    // which is not given.
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    AVAssetReaderRef reader = AVAssetReader::Create(asset, nullptr);
    AVAssetReaderTrackOutputRef output =
        AVAssetReaderTrackOutput::Create(asset->TracksWithMediaType(AVMediaTypeVideo)[0], kCVPixelFormatType_32BGRA);
    // The range is half open: frame 19 at 19/30 s is inside, frame 20 at 20/30 s is the first one
    // outside, which leaves frames 0 to 19.
    reader->SetTimeRange(kCMTimeZero, CMTimeMake(20, 30));
    ASSERT_TRUE(reader->CanAddOutput(output));
    reader->AddOutput(output);
    reader->StartReading();
    int count = 0;
    while (CMSampleBufferRef sample = output->CopyNextSampleBuffer())
    {
        EXPECT_NEAR(CMTimeGetSeconds(sample->presentationTime), count / 30.0, 1e-6);
        ++count;
    }
    EXPECT_EQ(count, 20);
}

TEST_F(MediaTest, AReaderOfAMovieRemovedAfterItsAssetLoadedFailsWithAnError)
{
    const std::string path = media_test::WriteMediaFile("gone.mp4", media_test::MovieBytes());
    AVURLAssetRef asset = LoadedAsset(path);
    ASSERT_TRUE(asset->IsPlayable());
    // The asset already has its tracks and duration, so it still looks playable; the reader needs
    // the file again and is the first to notice that it is gone.
    std::filesystem::remove(path);
    Reading r = StartReader(asset);
    EXPECT_NE(r.reader->Status(), AVAssetReaderStatusReading);
    ASSERT_TRUE(r.reader->Error());
    EXPECT_EQ(r.reader->Error()->localizedFailureReason, "The file could not be opened.");
    if (r.output)
    {
        // An output on a failed reader has to return null, so a caller's read loop ends by itself.
        EXPECT_FALSE(r.output->CopyNextSampleBuffer());
    }
}

TEST_F(MediaTest, TheScalersBlocksPastTheLastRowStayInsideTheFramesBuffer)
{
    // 216 pixels a row: the scaler's vector code writes 32 bytes past the
    // last row (the width is not a multiple of its block). A buffer of just
    // the rows has them land in the next heap block; its storage must reach
    // past them.
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/tests/Platform/avfoundation/Width216.mp4", std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bytes.empty());
    AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile("Width216.mp4", bytes));
    Reading r = StartReader(asset);
    ASSERT_EQ(r.reader->Status(), AVAssetReaderStatusReading);
    int count = 0;
    while (CMSampleBufferRef sample = r.output->CopyNextSampleBuffer())
    {
        const CVPixelBuffer& pixels = *sample->imageBuffer;
        ASSERT_EQ(pixels.width, 216);
        // The size is still exactly the rows, so code that works from the size never sees the
        // spare bytes; only the capacity below tells of them.
        ASSERT_EQ(pixels.data.size(), size_t(pixels.bytesPerRow) * size_t(pixels.height));
        EXPECT_GE(pixels.data.capacity(), pixels.data.size() + 32) << count;
        ++count;
    }
    EXPECT_GE(count, 1);
}

TEST_F(MediaTest, ReaderRefusesWhatItCannotRead)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    // Only BGRA, only the asset's video tracks, only before reading starts.
    AVAssetTrack audio = asset->TracksWithMediaType(AVMediaTypeAudio)[0];
    AVAssetTrack video = asset->TracksWithMediaType(AVMediaTypeVideo)[0];
    AVAssetReaderRef reader = AVAssetReader::Create(asset, nullptr);
    // Each refusal changes one thing from an output that would be accepted: first the track's
    // type, then the pixel format.
    EXPECT_FALSE(reader->CanAddOutput(AVAssetReaderTrackOutput::Create(audio, kCVPixelFormatType_32BGRA)));
    EXPECT_FALSE(reader->CanAddOutput(AVAssetReaderTrackOutput::Create(video, 875704438)));
    // A reader that has started takes no output: one offered to it stays
    // free for another reader.
    Reading started = StartReader(asset);
    ASSERT_EQ(started.reader->Status(), AVAssetReaderStatusReading);
    AVAssetReaderTrackOutputRef late = AVAssetReaderTrackOutput::Create(video, kCVPixelFormatType_32BGRA);
    started.reader->AddOutput(late);
    // AddOutput returns nothing, so its refusal is seen from outside: a fresh reader can still
    // take the output.
    EXPECT_TRUE(AVAssetReader::Create(asset, nullptr)->CanAddOutput(late));
    // This reader was only asked whether it could add outputs and was never given one, so starting
    // it fails.
    EXPECT_FALSE(reader->StartReading()); // no output
    EXPECT_EQ(reader->Status(), AVAssetReaderStatusFailed);

    // A network asset has no reader.
    AVURLAssetRef remote = AVURLAsset::Create(URL::WithString("http://example.com/m.mp4"));
    NSErrorRef error;
    AVAssetReaderRef none = AVAssetReader::Create(remote, &error);
    ASSERT_TRUE(error);
    // Create returns a reader even when it fails, so its status can be asked without a null check;
    // the reason is in error.
    EXPECT_EQ(none->Status(), AVAssetReaderStatusFailed);
}

TEST_F(MediaTest, TruncatedAndDamagedMoviesEndOrFailWithoutHanging)
{
    const std::vector<uint8_t> bytes = media_test::MovieBytes();
    std::vector<uint8_t> flipped = bytes;
    // The first third is left intact, and the damage keeps the file's length, so faults turn up in
    // the middle of the data rather than as a missing end.
    for (size_t i = bytes.size() / 3; i < bytes.size(); i += 97)
        flipped[i] ^= 0x5a;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"half.mp4", std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))},
        {"flipped.mp4", flipped},
    };
    for (const auto& [name, content] : files)
    {
        AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile(name, content));
        // Refusing the file outright is a good result too; only a file that claims to be playable
        // has to be read.
        if (!asset->IsPlayable())
            continue;
        Reading r = StartReader(asset);
        int frames = 0;
        // The frame limit is what catches a reader that never ends: it fails on the first frame
        // beyond the sample's count instead of looping forever.
        while (r.output && r.output->CopyNextSampleBuffer())
            ASSERT_LE(++frames, databuild::kSampleMovieFrames) << name;
        const AVAssetReaderStatus status = r.reader->Status();
        EXPECT_TRUE(status == AVAssetReaderStatusCompleted || status == AVAssetReaderStatusFailed) << name;
        if (status == AVAssetReaderStatusFailed)
        {
            EXPECT_TRUE(r.reader->Error()) << name;
        }
    }
}

TEST_F(MediaTest, PlayerTimeFollowsTheClockAndStopsAtTheEndOnce)
{
    AVURLAssetRef asset = LoadedAsset(media_test::MoviePath());
    AVPlayerItemRef item = AVPlayerItem::Create(asset);
    int statusCalls = 0;
    // The second argument asks for a call at once, and the first is handed back as context. The
    // callback holds statusCalls by reference, so that variable must outlive its use.
    item->AddStatusObserver(1, true, [&](int context) {
        EXPECT_EQ(context, 1);
        ++statusCalls;
    });
    EXPECT_EQ(statusCalls, 1); // the initial call
    AVPlayerRef player = AVPlayer::Create(item);
    // The item does not become ready during creation. Its status changes as the run loop is
    // pumped.
    ASSERT_TRUE(media_test::PumpUntil([&] { return item->Status() != AVPlayerItemStatusUnknown; }));
    EXPECT_EQ(item->Status(), AVPlayerItemStatusReadyToPlay);
    EXPECT_EQ(statusCalls, 2);

    int ends = 0;
    uikit::NotificationCenter::Default().AddObserver(AVPlayerItemDidPlayToEndTimeNotification,
                                                     [&](const uikit::Notification& n) {
                                                         EXPECT_EQ(n.object, item.get());
                                                         ++ends;
                                                     });
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    EXPECT_EQ(CMTimeGetSeconds(player->CurrentTime()), 0.0);
    loop.AdvanceClock(1.0);
    EXPECT_EQ(CMTimeGetSeconds(player->CurrentTime()), 0.0); // not playing
    player->Play();
    // From here the clock drives the time: 1.25 s of playing gives 1.25, and the 5 s that pass
    // after the pause add nothing.
    loop.AdvanceClock(1.25);
    EXPECT_NEAR(CMTimeGetSeconds(player->CurrentTime()), 1.25, 1e-3);
    player->Pause();
    loop.AdvanceClock(5.0);
    EXPECT_NEAR(CMTimeGetSeconds(player->CurrentTime()), 1.25, 1e-3);
    // 2.5 s in and 0.25 s of playing make 2.75 s, still short of the 3 s end, so no notification
    // is due yet.
    player->SeekToTime(CMTimeMakeWithSeconds(2.5, 600));
    player->Play();
    loop.AdvanceClock(0.25);
    loop.RunOnce(false);
    EXPECT_EQ(ends, 0);
    // The clock now stands for 12.75 s of movie, but the time is held at the end before any run
    // loop turn has handled it.
    loop.AdvanceClock(10.0);
    EXPECT_NEAR(CMTimeGetSeconds(player->CurrentTime()), 3.0, 0.05) << "never past the end, even before it is told";
    loop.RunOnce(false);
    // A second turn, to show that the end is announced once and not again on each turn.
    loop.RunOnce(false);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->Rate(), 0.0f);
    EXPECT_NEAR(CMTimeGetSeconds(player->CurrentTime()), 3.0, 0.05);
}

TEST_F(MediaTest, ItemOfAnUnplayableAssetFails)
{
    // A hundred equal bytes form no container, so loading finds nothing to play.
    AVURLAssetRef asset = LoadedAsset(media_test::WriteMediaFile("bad.mp4", std::vector<uint8_t>(100, 7)));
    AVPlayerItemRef item = AVPlayerItem::Create(asset);
    AVPlayerRef player = AVPlayer::Create(item);
    // The item must leave the unknown state even when it can't play, or code waiting for a
    // decision would wait forever.
    ASSERT_TRUE(media_test::PumpUntil([&] { return item->Status() != AVPlayerItemStatusUnknown; }));
    EXPECT_EQ(item->Status(), AVPlayerItemStatusFailed);
    ASSERT_TRUE(item->Error());
    EXPECT_FALSE(item->Error()->localizedDescription.empty());
}
