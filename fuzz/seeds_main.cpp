// fuzz_seeds TARGET FOLDER: writes a small seed corpus for one fuzz target.
// Scrambled seeds use the build's key, so the fuzzer starts from headers the
// game accepts and mutates the data behind them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/asset_seeds.h"
#include "fuzz/lines_seeds.h"
#include "fuzz/replay_seeds.h"
#include "fuzz/sound_seeds.h"
#include "fuzz/net_seeds.h"
#include "tools/pack/gzip_write.h"
#include "tools/pack/saf_write.h"
#include "tools/pack/scramble_key.h"
#include "tools/pack/scramble_write.h"

namespace {

// Filled by main before any seeds are built; scrambled() depends on that order.
ScrambleKey key;

// Two keys go in: one made for this file from a fixed label and the plain bytes, and the build's
// own, which must already be loaded.
std::string scrambled(const std::string& plain) {
  uint8_t aes_key[32];
  scramble_file_key("fuzz", plain, aes_key);
  return scramble_bytes(key, aes_key, plain);
}

// Numbered lines that differ little, so they compress well; text(3) ends with gate 2.
std::string text(int lines) {
  std::string out;
  for (int i = 0; i < lines; i++) out += "gate " + std::to_string(i) + " 12.5 -3 \"start straight\"\n";
  return out;
}

// The first two archives come from the real writer and cover plain, gzip, scrambled and doubly
// wrapped members. The rest are typed by hand to reach the header parser: in the third, sizes 12
// and 5 match the 17 letters after the "-" line; the others try CRLF, no members, and a signed
// size with extra spaces.
std::vector<std::string> saf_seeds() {
  return {
      saf_bytes({{"a.txt", "hello"}, {"maps//x.png", "xy"}, {"b.gz", gzip_bytes(text(20))}}),
      saf_bytes({{"s.scram", scrambled(text(3))}, {"g.gz.scram", scrambled(gzip_bytes(text(40)))}}),
      "12 a.txt\n5 b/c.txt\n-\nabcdefghijklVWXYZ",
      "3 a.txt\r\n-\r\nabc",
      "-\n",
      "  +2  two\n-\nxy",
  };
}

std::vector<std::string> stream_seeds() {
  std::vector<std::string> out;
  std::string gz = gzip_bytes(text(200));
  // A gzip header with flags 0x1c, which announce an extra field (3 bytes, "abc"), a file name and
  // a comment. It replaces the plain ten-byte header of gz, hence substr(10). The length 28 must
  // be given, since the literal holds zero bytes.
  std::string named = std::string("\x1f\x8b\x08\x1c\0\0\0\0\0\xff\x03\0abcname\0comment\0", 28) + gz.substr(10);
  // First byte: bit 0 gzip, bit 1 scrambled, bit 2 member-sized limit, the rest the read pattern.
  out.push_back(std::string(1, char(0x01)) + gz);
  // 0x19 is 1 + 3 * 8: gzip, with read pattern 3.
  out.push_back(std::string(1, char(0x19)) + named);
  out.push_back(std::string(1, char(0x02)) + scrambled(text(30)));
  out.push_back(std::string(1, char(0x0a)) + scrambled(""));
  out.push_back(std::string(1, char(0x03)) + scrambled(gz));
  // 0x05 sets bits 0 and 2, over two gzip members back to back.
  out.push_back(std::string(1, char(0x05)) + gz + gz);
  return out;
}

std::vector<std::string> scanf_seeds() {
  // Each pair aims at one rule of scanf: "x" is no number, ";" does not match ",", "-." and "1e"
  // are unfinished floats, 70000 is too big for a short, %3d may take only "-12" of -1234, and a
  // "]" placed first belongs to the set.
  const char* pairs[][2] = {
      {"%d %d", "12 x"},
      {"%d,%d", "1;2"},
      {"%f %lf %Lf", "-. 1e 2.5E-3"},
      {"%i %x %o", "0x1A 0x1F 017"},
      {"%hd %ld %3d", "70000 4294967297 -1234"},
      {"%5s %c %3c", "abcdefg  ab"},
      {"%9[]a] %9[^a-c]", "]a] xyzb"},
      {" \"%255[^\"]\"", "  \"big jump\""},
      {"%d%n %% %*s", "42 % skip"},
      {" %1[#]%*[^\n] %d", "# comment\n7"},
  };
  std::vector<std::string> out;
  // The zero byte is added as a counted string because appending the literal "\0" would add
  // nothing. The scanf target looks for it in the first 64 bytes only, so a format may have at
  // most 63 characters.
  for (auto& p : pairs) out.push_back(std::string(p[0]) + std::string(1, '\0') + p[1]);
  return out;
}

// Ground files as a track folder holds them, and broken variants.
std::vector<std::string> tileinfo_seeds() {
  // The broken variants have an addtile without a texture, an unknown word, a value that is no
  // number, and old-looking lines of bare file names with mixed line ends.
  return {
      "texture @quarnridge/dirt.png\nfriction 1.15 3\nfriction 1.05 15\nroll_resist 4 14 5\n"
      "roost count=10 dig=1 r=122 \"texture=@a b.png\" fade_a=-200\nerode_depth 1\naddtile\n"
      "texture grass-dirt-0110.png\naddtile\ntexture grass-alt1.png\naddtile\n",
      "friction 1\nroll_resist 1 2\nroost colour=3 splash=1\nerode_lower x\nbogus 1\naddtile\n",
      "#0.9 4 12 dirt.png\r\n  grass.png\n1 2 3 \ngrass-dirt-1111.png",
  };
}

// Sixteen bytes of map and stroke, then a tile set with plain tiles,
// alternatives and transitions as a track's "tileinfo" names them.
std::vector<std::string> tilemap_paint_seeds() {
  // The length is given because the last byte is zero and would otherwise be lost, shifting the
  // tile set by one.
  const std::string stroke("\x01\x02\x40\x40\x60\x50\x30\x03\x04\x05\x06\x07\x08\x09\x0a\x00", 16);
  std::string tiles;
  for (const char* name : {"dirt.png", "grass.png", "grass-alt1.png", "grass-dirt-0110.png", "grass-dirt-1000.png",
                           "grass-dirt-0111.png", "grass-dirt-1111.png"})
    tiles += std::string("texture ") + name + "\naddtile\n";
  // The same tiles with every stroke byte at 255, then the first stroke over a set of a single
  // tile.
  return {stroke + tiles, std::string(15, '\xff') + "\xff" + tiles, stroke + "texture a.png\naddtile\n"};
}

std::vector<std::string> decals_seeds() {
  // After the ordinary lines come several decals on one line, a negative and huge values, and an
  // entry that breaks off after its first number.
  return {
      "[695.3 869.6] -0.11 86 0.0174 @quarnridge/decal-line.png\n[722.8 835.1] 1.48 41 0.0268 @t.png\n",
      "[ 10 20 ] 0.5 4 0.5 a.png [30 40] 0 -4 1 b.png [1e30 -1e30] 3 1e30 1e-30 c.png\n",
      "[5 5] 0 600 2 big.png\n[1 2] 3 x\n",
  };
}

std::string raw_heights(int n, int bytes) {
  std::string out = std::to_string(n) + " 2.0 -10 90\n:";
  // Neighbouring bytes differ by 37 modulo 256 (0, 37, 74, ...), so four "@" in a row, as in the
  // separator of terrain_seeds, cannot turn up inside the heights.
  for (int k = 0; k < bytes; k++) out += char((k * 37) & 255);
  return out;
}

// Up to five parts joined by the "@@@@" line: heights, grey picture, tile map, tile set, decals.
// The first seed has them all at full size, 129 * 129 * 2 = 33282 height bytes; the others cut
// parts short, leave them empty or stop after the heights.
std::vector<std::string> terrain_seeds() {
  const std::string end = "@@@@\n";
  std::string map(64 * 64, '\1');
  return {
      raw_heights(6, 129 * 129 * 2) + end + "P5\n129 129\n255\n" + std::string(129 * 129, 'x') + end + map + end +
          "texture a.png\naddtile\ntexture b.png\naddtile\n" + end + "[10 20] 0.5 4 0.5 d.png\n",
      raw_heights(6, 100) + end + "P5\n4 4\n255\n" + end + map.substr(0, 10) + end + "addtile\n",
      "6 2 0 1\n" + end + end + map + end + "friction 1 1\n",
      "7 1.5 0 8" + end,
  };
}

// A count, then seven numbers for each shape. The fourth seed promises three shapes but its last
// has six numbers, and the fifth promises 4097 and holds none.
std::vector<std::string> shape_seeds() {
  return {
      "0",
      "2\n0 -0.65 -0.1 0.35 0.6 2500 250\n0 0.55 -0.2 0.4 0.6 2500 250\n",
      "1 1e30 -1e30 0 5 1 2500 250",
      "3\n0 0 0 1 1 1 1\n1 1 1 1 1 1 1\n2 2 2 1 1 1\n",
      "4097\n",
  };
}

// Settings files: the lines of every kind, older keys, CRLF, long lines.
std::vector<std::string> settings_seeds() {
  // Several values sit outside what the settings target lets through: map_scale 0.01 is below its
  // 0.125, and fov and one key range are NaN. The range (1,1) has no length, a division by zero
  // for a scaling that divides by it.
  return {
      "xres=800\nyres=600\ntrack=quarnridge\nskill=Expert\nlaps=12.000000\nslot05=Robot (4 stroke)\n"
      "bike=kx250f\nname=A Rider\nnumber=12345\nbike_texture=alt1\nstability=30.000000\n"
      "restricted_lock=20.000000\narcade=No\nrider_mass_distribution=0.410000\nvideo_mode=Windowed\n"
      "server_name=race.example\nserver_name_hist03=older.example\nfov=500\nmap_scale=0.01\n"
      "throttle_key=(k)q\nleft_key=(-1.000000,0.000000)Mouse.axis[1]\n",
      "use_fbo=No\r\nrender_texture=Shaders/Direct\r\nground_texture_distance=4\r\nfov=nan\r\n"
      "xres=99999999999\r\nmessage_lines=-5\r\nstability=abc\r\n",
      "server_name=" + std::string(1500, 's') + "=x\nno equals\n=\n\033[31m=\n",
      "right_key=(1,1)Joystick1.axis[0]\nclutch_key=(abc)x\ndab_key=(1)y\nstep_key=  (k).\n"
      "lean_forward_key=(nan,1)Mouse.axis[0]\nskip_key=\n",
  };
}

// One file of each kind a track folder holds.
std::vector<std::string> track_file_seeds() {
  // Odd values sit among ordinary ones: lap lists naming 100001 and -2 where two checkpoints
  // exist, a near plane at 0, and 2147483647, the largest 32-bit int, where adding one would
  // overflow.
  return {
      "startinggate:\n[10 0 20] 4.0\n[14 0 20] 0.5 @startgate.qm @startgate.ppm @startgate.shp\ncheckpoints:\n"
      "20 [50 0 50] [1 0 0]\n20 [100 0 50] [0 0 1]\nfirstlap:\n0 100001\nnormallap:\n7 -2\n",
      "[10 0 20] 1.5 3 #ff8000#@bush.png\n[20 0 20] 0.5 6 @spectator-1.png\n",
      "[30 1 40] 3.25 @haybale.qm @haybale.png @haybale.shp\n[40 0 40] -7 null null null\n",
      "[1 0 1] [2 0 2] 0.5 6 3 a b c d e\n[3 0 3] 0.5 6 f g h i\n[4 0 4] 0.5 6 300 -5 1 2 rest wave\n",
      "sun_vector [ 0.6 0.5 -0.6 ]\nfog [ 0.7 0.8 0.9 ] 0.0003\nflare_element [ 0 1 ] [ 1 1 1 ] 0.2 @glow.png\n"
      "flare_vector [ 0.6 0.5 -0.6 ]\nnear_plane 0\nfar_plane 1\ndynamic_lighting 1\nsky_n @sky.png\n",
      "gate 3 7 300 9\nfov -60\nautofovsize 20\naddcamera 10 5 20\ngate 0 1\naddcamera 30 8 40\n",
      "texture @dirt.png\nfriction 1.15 3\nroll_resist 5 2147483647 1\nroost count=1e9 drag=-3\naddtile\n"
      "texture @sand.png\nfriction 0.9 5\nroll_resist 7 20 5\nerode_depth 1e30\naddtile\n",
  };
}

// Series files, each with its standings after a NUL byte.
std::vector<std::string> series_seeds() {
  std::string points;
  // Gives 25, 23 and so on down to 7 for the first ten places, then thirty zeros.
  for (int i = 0; i < 40; i++) points += std::to_string(i < 10 ? 25 - 2 * i : 0) + " ";
  std::string zeros;
  for (int i = 0; i < 40; i++) zeros += "0 ";
  // One event: a line of name, track and rules, then two rows of forty points, the second all
  // zeros unless round_end is set. It reads points and zeros by reference, so both must be
  // complete before the first call.
  auto event = [&](const char* name, const char* track, const char* rules, bool round_end) {
    return std::string("\"") + name + "\" " + track + " " + rules + "\n" + points + "\n" +
           (round_end ? points : zeros) + "\n";
  };
  std::string robots;
  for (int k = 0; k < 159; k++) robots += std::to_string(k) + " ";
  // Three robots and four events, with the second and fourth marked as round ends. The track names
  // must be ones track_find in the series target knows, or the event gets track -1.
  std::string cup = "\"Quarn Ridge Cup\"\n3 Amateur\n40 41 60\n4\n" + event("Moto 1", "quarnridge", "5 1", false) +
                    event("Moto 2", "quarnridge", "0 6", true) + event("Moto 3", "hillside", "3 0", false) +
                    event("Final", "quarnridge", "4 2", true);
  // Standings with a repeated 2, then with a 5 although three robots and one more rider make four.
  // The last seed claims 2000000000 events, which still fits an int, but holds one.
  return {
      cup + std::string(1, '\0') + "1 2 3 4 \n4 3 2 1 \n2 2 1 4 \n",
      cup + std::string(1, '\0') + "1 2 3 4 \n5 1 2 3 \n",
      "Bare\n0 Pro\n\n1\nSolo quarnridge 0 0\n" + points + zeros,
      "\"X\"\n159 Novice\n" + robots + "\n1\nBig quarnridge 1 0\n" + points + points,
      "\"X\"\n2 Expert\n1 2\n2000000000\n" + event("a", "quarnridge", "1 1", true),
  };
}

// The editor's "edinfo" files: gradients with Line and Curve points.
std::vector<std::string> edinfo_seeds() {
  // The third seed has a point before any gradient, a keyword with a letter too many, a gradient
  // one number short and a point of kind 2.
  return {
      "add_gradient 100.000000 200.000000 150.000000 200.000000\nadd_point 0 0.000000 0.000000\n"
      "add_point 0 50.000000 0.000000\n",
      "add_gradient 10 20 10 80\nadd_point 1 0 0\nadd_point 1 10 10\nadd_point 0 20 0\n"
      "  add_gradient 5 5 5 5\nadd_point 1 0 3\n",
      "add_point 1 0 0\nadd_gradientx 1 2 3 4\nadd_gradient 1 2 3\n# note\nadd_gradient 0 0 1e30 -1e30\n"
      "add_point 2 -1e30 1e30\nadd_point 1 1e30 -1e30\n",
  };
}

// Console lines: every command with and without its arguments, names the
// commands refuse, chat, and a track to write the track info of.
std::vector<std::string> console_seeds() {
  // Order matters within a seed: "mine" is written before it is read, and keys are added before
  // they are listed and deleted.
  return {
      "/togglespy\n/togglespy now\n\\togglefps\n/toggletime\n/toggleping\n/togglegraph\n/togglekeycam\n/renderstats\n",
      "/bbopt 12\n/bbopt\n/messagelines 7\n/messagelines 99999999999\n/demobackups 2\n/mapscale 0.01\n/mapscale nan\n"
      "/mapscale\n/fov 75\n/fov\n/fov inf\n/fpshist\n/forcereload\n/frob\n",
      "#quarnridge\n/addkey\n#flatloop\n/addkey\n/addkey\n/listkeys\n/deletekey\n/rmkey\n/clearkeys\n/savetrackinfo\n"
      "/savetrackinfo\n",
      "/writesetup mine\n/readsetup mine\n/readsetup missing\n/writesetup a-b\n/writesetup sub/x\n/writesetup .x\n"
      "/writesetup\n/readsetup  spaced.name  \n",
      "/sendfile\n/ sendfile x\n/sendfilex\n/sendfile a b\n/sendfile missing\n/listfiles\n/listfiles QUARN\n"
      "/namedemo race7\n/camangle 90 -10\n/pipe 1 2 3 4 5\nhello\nhello again\n",
  };
}

}  // namespace

int main(int argc, char** argv) {
  // The key is read for every target, even those that scramble nothing, so a missing key file
  // stops them all.
  if (argc != 3 || !scramble_key_read(VELMORA_SCRAMBLE_KEY_FILE, &key)) {
    fprintf(stderr, "usage: fuzz_seeds saf_header|stream|scanf|terrain|tileinfo|decals|shape|image|png|anim1|qm|sound|net_dispatch|demo|state_frame|lines|settings|track_files|series|tilemap_paint|pov_names|edinfo|console FOLDER (needs %s)\n", VELMORA_SCRAMBLE_KEY_FILE);
    return 1;
  }
  std::vector<std::string> seeds;
  // Names not matched here go to asset_seeds and, only if that refuses, to net_seeds. When both
  // refuse, the program returns 1 without a message or a file. A new target needs a branch here
  // and its name in the usage text.
  if (strcmp(argv[1], "saf_header") == 0) seeds = saf_seeds();
  else if (strcmp(argv[1], "stream") == 0) seeds = stream_seeds();
  else if (strcmp(argv[1], "scanf") == 0) seeds = scanf_seeds();
  else if (strcmp(argv[1], "tileinfo") == 0) seeds = tileinfo_seeds();
  else if (strcmp(argv[1], "decals") == 0) seeds = decals_seeds();
  else if (strcmp(argv[1], "terrain") == 0) seeds = terrain_seeds();
  else if (strcmp(argv[1], "shape") == 0) seeds = shape_seeds();
  else if (strcmp(argv[1], "sound") == 0) seeds = sound_seeds();
  else if (strcmp(argv[1], "track_files") == 0) seeds = track_file_seeds();
  else if (strcmp(argv[1], "demo") == 0) seeds = demo_seeds();
  else if (strcmp(argv[1], "state_frame") == 0) seeds = state_frame_seeds();
  else if (strcmp(argv[1], "lines") == 0) seeds = lines_seeds();
  else if (strcmp(argv[1], "settings") == 0) seeds = settings_seeds();
  else if (strcmp(argv[1], "series") == 0) seeds = series_seeds();
  else if (strcmp(argv[1], "tilemap_paint") == 0) seeds = tilemap_paint_seeds();
  else if (strcmp(argv[1], "pov_names") == 0) seeds = {"@objects/rock-2.obj", "3barrels.qm", "a\"b\\c\x01.ppm", ".ppm"};
  else if (strcmp(argv[1], "edinfo") == 0) seeds = edinfo_seeds();
  else if (strcmp(argv[1], "console") == 0) seeds = console_seeds();
  else if (!asset_seeds(argv[1], &seeds) && !net_seeds(argv[1], &seeds)) return 1;
  // Files are named seed0, seed1 and so on by position, replacing older ones of that name. The
  // folder must already exist, since fopen does not create it.
  for (size_t i = 0; i < seeds.size(); i++) {
    std::string path = std::string(argv[2]) + "/seed" + std::to_string(i);
    FILE* f = fopen(path.c_str(), "wb");
    // fclose is checked too because buffered bytes may fail to reach the disk only then. Seeds
    // written before a failure stay in the folder.
    if (!f || fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size() || fclose(f) != 0) return 1;
  }
  return 0;
}
