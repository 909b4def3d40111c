#include "support/list_kit.h"

#include <algorithm>
#include <functional>

namespace listkit {

namespace {

void labelsOf(const eng::Node* n, std::vector<std::string>& out) {
    const auto& kids = n->getChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) labelsOf(kids[i], out);
    if (auto* l = dynamic_cast<const eng::Label*>(n)) out.push_back(l->getString());
    for (; i < kids.size(); ++i) labelsOf(kids[i], out);
}

}  // namespace

std::string rowText(const eng::ListView* list, long index) {
    const eng::Node* row = list ? list->getItem(index) : nullptr;
    if (!row) return "";
    std::vector<std::string> texts;
    labelsOf(row, texts);
    std::string out;
    for (const auto& t : texts) {
        if (!out.empty()) out += " ";
        out += t;
    }
    return out;
}

std::vector<std::string> rowTexts(const eng::ListView* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (long i = 0; i < static_cast<long>(list->getItems().size()); ++i) out.push_back(rowText(list, i));
    return out;
}

long rowWithText(const eng::ListView* list, const std::string& piece) {
    if (!list) return -1;
    for (long i = 0; i < static_cast<long>(list->getItems().size()); ++i)
        if (rowText(list, i).find(piece) != std::string::npos) return i;
    return -1;
}

float offsetShowing(eng::ListView* list, long index) {
    const float before = list->getScrollOffset();
    list->scrollToItem(index);
    const float target = list->getScrollOffset();
    list->setScrollOffset(before);
    return target;
}

eng::Vec2 visibleMiddle(const eng::ListView* list, const eng::Node* node) {
    const eng::Rect box = node->getWorldBoundingBox();
    const eng::Rect view = list->getViewRect();
    const float minX = std::max(box.getMinX(), view.getMinX());
    const float maxX = std::min(box.getMaxX(), view.getMaxX());
    const float minY = std::max(box.getMinY(), view.getMinY());
    const float maxY = std::min(box.getMaxY(), view.getMaxY());
    return eng::Vec2((minX + maxX) / 2, (minY + maxY) / 2);
}

}  // namespace listkit
