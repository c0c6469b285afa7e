/*
 * Parses the update feed with pugixml into two items, the desktop program and the camera-model
 * catalogue, and ReadItem reads both the same way.
 */
#include "updates/update_feed.h"

#include <pugixml.hpp>

#include "updates/update_rules.h"

namespace orvane {

namespace {

FeedItem ReadItem(const pugi::xml_node& node, std::string_view language) {
  FeedItem item;
  // A missing node gives found false and empty texts, and a missing child element likewise gives
  // an empty text.
  if (!node) return item;
  item.found = true;
  item.version = node.child("version").text().as_string();
  item.prodversion = node.child("prodversion").text().as_string();
  item.url = node.child("url").text().as_string();
  item.pageurl = node.child("pageurl").text().as_string();
  pugi::xml_node english;
  for (pugi::xml_node news : node.children("news")) {
    const std::string_view lang = news.attribute("lang").as_string();
    if (lang == language) {
      item.news = news.text().as_string();
      // The first news element in the asked language wins at once; otherwise the first English one
      // is used, and otherwise none.
      return item;
    }
    if (lang == "en" && !english) english = news;
  }
  if (english) item.news = english.text().as_string();
  return item;
}

}  // namespace

bool ParseUpdateFeed(std::string_view xml, std::string_view newsLanguage, UpdateFeed& feed,
                     std::string& error) {
  // The feed is reset first, so after a failure it holds no items.
  feed = {};
  if (xml.size() > kMaxFeedBytes) {
    error = "the feed is larger than " + std::to_string(kMaxFeedBytes) + " bytes";
    return false;
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    error = std::string("not well-formed XML: ") + parsed.description() + " at offset " +
            std::to_string(parsed.offset);
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "updates") {
    error = "the root element is not updates";
    return false;
  }
  feed.desktop = ReadItem(
      root.child("products")
          .find_child_by_attribute("product", "name", std::string(kFeedProductName).c_str()),
      newsLanguage);
  // find_child_by_attribute takes the first element with that name, and a missing files element
  // gives a null node, so models stays not found.
  feed.models = ReadItem(root.child("files").find_child_by_attribute(
                             "file", "name", std::string(kFeedModelsName).c_str()),
                         newsLanguage);
  return true;
}

}  // namespace orvane
