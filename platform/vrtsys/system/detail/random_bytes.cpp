#include "platform/vrtsys/system/detail/random_bytes.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

namespace detail {

namespace {

// The rest from /dev/urandom; false when it cannot be read.
bool FromDevice(unsigned char* p, size_t n) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    p += got;
    n -= static_cast<size_t>(got);
  }
  ::close(fd);
  return n == 0;
}

} // namespace

void RandomBytes(void* data, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(data);
  while (n > 0) {
    const ssize_t got = ::getrandom(p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    p += got;
    n -= static_cast<size_t>(got);
  }
  if (n == 0 || FromDevice(p, n)) return;
  // Neither source answered: the standard library's device, whatever it stands on here.
  std::random_device device;
  for (; n > 0; --n) *p++ = static_cast<unsigned char>(device());
}

uint64_t RandomWord() {
  uint64_t word = 0;
  RandomBytes(&word, sizeof word);
  return word;
}

} // namespace detail
