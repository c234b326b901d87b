#pragma once
#include <map>
#include <string>
#include <vector>

namespace kl {

/// Where the front end reads source files from: the disk while compiling, texts held in
/// memory in tests and fuzzers.
class SourceProvider {
 public:
  virtual ~SourceProvider() = default;
  /// Returns false when the file cannot be read.
  virtual bool Read(const std::string& path, std::string& bytes) = 0;
};

class DiskSources : public SourceProvider {
 public:
  bool Read(const std::string& path, std::string& bytes) override;
};

class MemorySources : public SourceProvider {
 public:
  explicit MemorySources(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  bool Read(const std::string& path, std::string& bytes) override;

 private:
  std::map<std::string, std::string> files_;
};

/// Strips a UTF-8 byte-order mark. Returns false for UTF-16/32 text.
bool DecodeSourceText(std::string& bytes);

}  // namespace kl
