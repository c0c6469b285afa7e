#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// What the update feed (updates.xml) says about one item; texts are empty when absent.
struct FeedItem {
  bool found = false;
  std::string version;      // 9-character version code
  std::string prodversion;  // dotted, for display
  std::string url;          // the file to download
  std::string pageurl;      // the page to open
  std::string news;         // in the asked language, else English
};

struct UpdateFeed {
  FeedItem desktop;  // updates/products/product with name kFeedProductName
  FeedItem models;   // updates/files/file with name kFeedModelsName
};

inline constexpr size_t kMaxFeedBytes = 1u << 20;

// Reads the feed; names are matched exactly and the first match wins. False with `error` when the
// text is not well-formed XML, is larger than kMaxFeedBytes or its root is not `updates`.
bool ParseUpdateFeed(std::string_view xml, std::string_view newsLanguage, UpdateFeed& feed,
                     std::string& error);

}  // namespace orvane
