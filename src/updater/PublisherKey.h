// The publisher's ECDSA P-256 public keys in PEM form, fixed at build time: the current key and,
// when the build was given one, the next key, kept offline until the current one must go. A
// release signed with any of them is accepted. None when the build was given no key (every update
// is then refused).
#pragma once

#include <cstddef>

namespace ravkit::updater {

// The accepted keys, the current one first; `count` of them.
struct PublisherKeys {
  const char* const* pems;
  std::size_t count;
};

PublisherKeys PublisherPublicKeys();

}  // namespace ravkit::updater
