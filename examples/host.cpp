// The example host: uses the libraries as a CAD host would.
#include <cstdio>
int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : ".";
  std::printf("example host built with %s; output folder %s\n", __VERSION__, out);
  return 0;
}
