// The publisher's ECDSA P-256 public key in PEM form, fixed at build time; empty when the build
// was given none (every update is then refused).
#pragma once

namespace ravkit::updater {

const char* PublisherPublicKeyPem();

}  // namespace ravkit::updater
