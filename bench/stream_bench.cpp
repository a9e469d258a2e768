// The file layer's speed: 64 MiB read through plain, ".gz" and ".scram"
// streams beside the raw calls they wrap (fread, zlib's raw inflate, fread
// with AES decryption), and the index built over 10,000 loose files or one
// archive of 1,000 members.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/aes.h"
#include "files/index.h"
#include "files/paths.h"
#include "files/scramble.h"
#include "files/stream.h"
#include "tools/pack/gzip_write.h"
#include "tools/pack/saf_write.h"
#include "tools/pack/scramble_key.h"
#include "tools/pack/scramble_write.h"

namespace {

// The size before packing. The stream and inflate benchmarks compare their byte count with it, so
// a read that stops early is reported as an error and not as a fast result.
constexpr size_t DATA_BYTES = 64u << 20;
// A multiple of 16, so a full read always holds whole AES blocks: 65536 / 16 = 4096.
constexpr int BLOCK = 65536;

// Filled once by fixture() and then shared by the read benchmarks.
struct Fixture {
  std::string folder;
  std::string plain, gz, scram;  // the files
  std::string gz_name, scram_name;  // the names that open them unpacked
  std::string deflate;           // the raw deflate data inside the .gz member
  // The files take some 150 MB: they go when the program ends.
  ~Fixture() {
    // The error_code overload keeps a failed removal from throwing out of the destructor. The
    // folder is empty when the chosen benchmarks never called fixture().
    std::error_code error;
    if (!folder.empty()) std::filesystem::remove_all(folder, error);
  }
};

// Aborts on any failure, since a truncated file would spoil the timings. The result of fclose
// counts too: buffered bytes may only reach the disk there.
void file_write(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) abort();
}

// Track-file-like text: numbers and words, compressing about as well as the
// game's own data does.
std::string data_make() {
  std::string out;
  // The loop may run past DATA_BYTES by part of a line, and the 64 spare bytes hold that without a
  // reallocation.
  out.reserve(DATA_BYTES + 64);
  // The fixed seed gives the same bytes on every run, so the compressed size stays comparable
  // between runs.
  uint32_t state = 12345;
  char line[80];
  while (out.size() < DATA_BYTES) {
    state = state * 1664525u + 1013904223u;
    // The longest possible line is 31 characters, as in "4095 9362.143 1365.000 96 berm" with its
    // newline, so it fits the buffer and n is never a cut-off length.
    int n = snprintf(line, sizeof line, "%u %.3f %.3f %d berm\n", state >> 20, (state & 0xffff) / 7.0,
                     (state >> 8 & 0xfff) / 3.0, int(state % 97));
    out.append(line, size_t(n));
  }
  out.resize(DATA_BYTES);
  return out;
}

// Builds the files on the first call and returns the same record afterwards. Callers fetch it
// before their timed loop, which keeps the building out of the measurement.
const Fixture& fixture() {
  static Fixture f;
  if (!f.folder.empty()) return f;
  char pattern[] = "/tmp/velmora-bench-XXXXXX";
  f.folder = std::string(mkdtemp(pattern)) + "/";
  std::string data = data_make();
  ScrambleKey key;
  if (!scramble_key_read(std::string(VELMORA_BUILD_DIR) + "/generated/scramble.key", &key)) abort();
  uint8_t aes_key[32];
  scramble_file_key("bench", "data", aes_key);
  std::string gz = gzip_bytes(data);
  f.deflate = gz.substr(10, gz.size() - 18);
  f.plain = f.folder + "data";
  // Nothing is written under this bare name or the next one; only the files with the suffixes
  // exist.
  f.gz_name = f.folder + "gzdata";
  f.scram_name = f.folder + "scdata";
  f.gz = f.gz_name + ".gz";
  f.scram = f.scram_name + ".scram";
  file_write(f.plain, data);
  file_write(f.gz, gz);
  file_write(f.scram, scramble_bytes(key, aes_key, data));
  return f;
}

// Opening and closing fall inside the timed loop, so their cost is part of the figure, spread over
// 64 MiB.
void stream_read_all(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(BLOCK);
  for (auto _ : state) {
    Stream* s = stream_open(path.c_str(), "rb");
    size_t total = 0;
    // Both 0 and a negative result end the loop; the comparison of the total then tells a failure
    // from a complete read.
    for (int got; (got = stream_read(s, buffer.data(), BLOCK)) > 0;) total += size_t(got);
    stream_close(s);
    if (total != DATA_BYTES) state.SkipWithError("short read");
  }
  // Counts unpacked bytes, whatever the size on disk, so the rates of the plain, gzip and
  // scrambled runs compare directly.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_BYTES));
}

void BM_fread(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<char> buffer(BLOCK);
  for (auto _ : state) {
    FILE* file = fopen(f.plain.c_str(), "rb");
    size_t total = 0;
    for (size_t got; (got = fread(buffer.data(), 1, BLOCK, file)) > 0;) total += got;
    fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_BYTES));
}

void BM_StreamPlain(benchmark::State& state) { stream_read_all(state, fixture().plain); }

// zlib's own raw inflate over the same member, input taken by fread.
void BM_ZlibInflate(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<unsigned char> in(16384), out(BLOCK);
  for (auto _ : state) {
    FILE* file = fopen(f.gz.c_str(), "rb");
    // Skips the fixed 10-byte gzip header, because a raw inflate expects deflate data from its
    // first byte.
    fseek(file, 10, SEEK_SET);
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits select raw deflate with a 32 KiB window: zlib looks for no header and
    // checks no checksum.
    inflateInit2(&z, -15);
    size_t total = 0;
    int result = Z_OK;
    while (result == Z_OK) {
      // Refills only once the input is used up. A full output buffer can end a call with input
      // left over, and reading then would overwrite it.
      if (z.avail_in == 0) {
        z.avail_in = uInt(fread(in.data(), 1, in.size(), file));
        z.next_in = in.data();
        // The file ended before the deflate data did; the total comes out short and is reported
        // below.
        if (!z.avail_in) break;
      }
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      // Returns Z_STREAM_END after the last deflate block, which ends the loop with the gzip
      // trailer left unused.
      result = inflate(&z, Z_NO_FLUSH);
      total += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    fclose(file);
    if (total != DATA_BYTES) state.SkipWithError("short inflate");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_BYTES));
}

void BM_StreamGzip(benchmark::State& state) { stream_read_all(state, fixture().gz_name); }

// A byte-at-a-time reader, as stream_scanf reads, through the gzip window.
void BM_StreamGzipGetc(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    Stream* s = stream_open(f.gz_name.c_str(), "rb");
    size_t total = 0;
    while (stream_getc(s) >= 0) total++;
    stream_close(s);
    if (total != DATA_BYTES) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_BYTES));
}

// fread and AES decryption of the same blocks, without the stream around them.
void BM_FreadAes(benchmark::State& state, int hardware) {
  // Fetched before the hardware switch is set, so building the files is not affected by it.
  const Fixture& f = fixture();
  aes_hardware_allow(hardware);
  // Not the key the file was written with, so the output is meaningless. Only the time matters
  // here, and nothing checks the bytes.
  uint8_t key[32] = {7};
  AesContext aes;
  aes_key_setup(&aes, key);
  std::vector<uint8_t> buffer(BLOCK);
  for (auto _ : state) {
    FILE* file = fopen(f.scram.c_str(), "rb");
    fseek(file, 64, SEEK_SET);
    size_t total = 0;
    for (size_t got; (got = fread(buffer.data(), 1, BLOCK, file)) > 0;) {
      // The count is in 16-byte blocks, decrypted in place; a remainder shorter than a block would
      // be left as read.
      aes_decrypt_blocks(&aes, buffer.data(), got / 16);
      total += got;
    }
    fclose(file);
    benchmark::DoNotOptimize(total);
  }
  // The setting outlives this call, so it is put back for the benchmarks that run after it in the
  // same process.
  aes_hardware_allow(1);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_BYTES));
}

void BM_StreamScrambled(benchmark::State& state, int hardware) {
  aes_hardware_allow(hardware);
  stream_read_all(state, fixture().scram_name);
  aes_hardware_allow(1);
}

// Opening a scrambled file deciphers its RSA header.
void BM_ScrambledOpen(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    Stream* s = stream_open(f.scram_name.c_str(), "rb");
    if (!s || !s->scrambled) state.SkipWithError("not scrambled");
    benchmark::DoNotOptimize(s);
    stream_close(s);
  }
}

// A temporary data tree that lives as long as the object, with an empty "user" folder beside
// "data".
struct IndexFolder {
  std::string path;
  IndexFolder(int loose, int members) {
    char pattern[] = "/tmp/velmora-index-XXXXXX";
    path = std::string(mkdtemp(pattern)) + "/";
    mkdir((path + "user").c_str(), 0777);
    for (int i = 0; i < loose; i++) {
      // Spreads the files over 100 folders: file 1234 becomes data/d34/file1234.txt, and 10,000
      // files make 100 per folder.
      std::string folder = path + "data/d" + std::to_string(i % 100) + "/";
      std::filesystem::create_directories(folder);
      file_write(folder + "file" + std::to_string(i) + ".txt", "x");
    }
    std::vector<SafMember> list;
    for (int i = 0; i < members; i++) list.push_back({"maps/member" + std::to_string(i) + ".png", "abc"});
    // Needed when there are no loose files, as the loop above then creates no "data" folder for
    // the archive.
    std::filesystem::create_directories(path + "data");
    if (members) file_write(path + "data/pack.saf", saf_bytes(list));
  }
  ~IndexFolder() { std::filesystem::remove_all(path); }
};

void index_build(benchmark::State& state, int loose, int members) {
  IndexFolder folder(loose, members);
  // Both variables are set before the first reset and build, so that the search folders are worked
  // out from the temporary tree.
  setenv("XDG_DATA_HOME", (folder.path + "user").c_str(), 1);
  setenv("VL_HOME", (folder.path + "data").c_str(), 1);
  for (auto _ : state) {
    // Without both resets, later passes could find the folders and index of the previous pass
    // instead of building them again.
    search_folders_reset_for_test();
    file_index_reset_for_test();
    file_index_build();
    // A lower bound, not an exact match: entries beyond the generated ones are accepted.
    if (file_index_count() < loose + members) state.SkipWithError("entries missing");
  }
  // Drops the index and the folder list while the tree still exists; it is deleted when this
  // function returns.
  file_index_reset_for_test();
  search_folders_reset_for_test();
  state.SetItemsProcessed(int64_t(state.iterations()) * (loose + members));
}

void BM_IndexLooseFiles(benchmark::State& state) { index_build(state, 10000, 0); }
void BM_IndexArchive(benchmark::State& state) { index_build(state, 0, 1000); }

}  // namespace

BENCHMARK(BM_fread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamGzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamGzipGetc)->Unit(benchmark::kMillisecond);
// Each AES setting runs the raw loop and then the stream, so the stream's own overhead can be read
// from neighbouring results.
BENCHMARK_CAPTURE(BM_FreadAes, hardware, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamScrambled, hardware, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FreadAes, plain_code, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamScrambled, plain_code, 0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrambledOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexLooseFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexArchive)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
