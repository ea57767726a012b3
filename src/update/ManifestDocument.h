// The update manifest as the check reads it: one XML document, loaded from its UTF-8 text, whose
// values are read by a path of element names and an attribute name, all UTF-8. Portable.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ravkit::update {

class ManifestDocument {
 public:
  ManifestDocument();
  ~ManifestDocument();
  ManifestDocument(const ManifestDocument&) = delete;
  ManifestDocument& operator=(const ManifestDocument&) = delete;

  // Discards the previous tree and parses `utf8`. A document that does not parse leaves the tree
  // empty, so every value reads as empty text. Returns whether it parsed. Character references
  // are decoded into UTF-8 like every other character.
  bool Load(std::string_view utf8);

  // The value of attribute `name` of the element at `path` ("root/child/..."): the first segment
  // must name the root element, each further one selects the first child element of that name.
  // Missing element or attribute: empty. An attribute given more than once: the last one counts.
  std::string Attribute(std::string_view path, std::string_view name) const;
  std::string Attribute(std::u8string_view path, std::u8string_view name) const {
    return Attribute(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()),
                     std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  }

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

}  // namespace ravkit::update
