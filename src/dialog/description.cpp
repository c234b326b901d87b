/*
 * Builders for element records: the setters fill in fields and return the record so calls chain,
 * as in Element::Of(ElementKind::Button, 1, "OK").Named("ok").Key("DISABLED", "YES").
 */
#include "description.h"

#include "attributes.h"

namespace vorantis {

Element Element::Of(ElementKind kind, int number, std::string text) {
  Element e;
  e.kind = static_cast<int>(kind);
  e.number = number;
  e.text = std::move(text);
  return e;
}

Element& Element::Flags(int value) {
  flags = value;
  return *this;
}

Element& Element::MinSize(int w, int h) {
  width = w;
  height = h;
  return *this;
}

Element& Element::Named(std::string value) {
  name = UpperCase(value);  // names are stored in upper case and looked up that way
  return *this;
}

Element& Element::WithTextFlag() {
  textFlag = 1;
  return *this;
}

Element& Element::Key(std::string key, std::string value) {
  // Pairs are appended, so a repeated key keeps both values and Attribute finds the first one.
  pairs.emplace_back(std::move(key), std::move(value));
  return *this;
}

Element& Element::Add(Element child) {
  children.push_back(std::move(child));
  return *this;
}

}  // namespace vorantis
