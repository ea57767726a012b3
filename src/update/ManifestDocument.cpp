#include "update/ManifestDocument.h"

#include <pugixml.hpp>

namespace ravkit::update {

struct ManifestDocument::Tree {
  pugi::xml_document document;
};

ManifestDocument::ManifestDocument() : tree_(std::make_unique<Tree>()) {}
ManifestDocument::~ManifestDocument() = default;

bool ManifestDocument::Load(std::string_view utf8) {
  tree_->document.reset();
  const pugi::xml_parse_result result =
      tree_->document.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    // pugixml keeps what it parsed before the error; a broken document must read as empty.
    tree_->document.reset();
    return false;
  }
  return true;
}

std::string ManifestDocument::Attribute(std::string_view path, std::string_view name) const {
  pugi::xml_node node;
  bool first = true;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string segment(path.substr(0, slash));
    if (first) {
      node = tree_->document.document_element();
      if (!node || segment != node.name()) return {};
      first = false;
    } else {
      node = node.child(segment.c_str());
      if (!node) return {};
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // pugixml keeps repeated attributes in document order and finds the first; the last one counts.
  std::string value;
  for (const pugi::xml_attribute attribute : node.attributes()) {
    if (name == attribute.name()) value = attribute.value();
  }
  return value;
}


}  // namespace ravkit::update
