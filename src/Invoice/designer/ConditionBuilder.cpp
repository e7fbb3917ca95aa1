/*
 * Holds a rule as a tree of shared nodes while it is edited and turns it back into a plain rule on
 * request. The constructor copies the rule into nodes and checks the limits on the way; later
 * additions ask canAddCondition or canAddGroup first. Depth counts from 0 at the root.
 */
#include "Invoice/designer/ConditionBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::invoice::designer {

rules::Condition makeCondition(std::string field, std::string op, std::string value) {
    rules::Condition condition;
    condition.op = std::move(op);
    condition.field = std::move(field);
    condition.value = std::move(value);
    return condition;
}

rules::Condition defaultCondition() {
    return makeCondition("methods", "has", "Visual");
}

bool isGroupOp(std::string_view op) {
    return op == "all" || op == "any" || op == "none";
}

ConditionTree::ConditionTree(rules::Condition rule) {
    if (!isGroupOp(rule.op)) {
        wrapped_ = true;
        rule = rules::Condition("all", {std::move(rule)});
    }
    root_ = toNode(rule, 0, nullptr);
}

rules::Condition ConditionTree::condition() const {
    rules::Condition rule = toCondition(*root_);
    // A wrapped condition that gained a sibling, or whose root became "any", is returned as a
    // group; once the sibling is removed or "all" is chosen again, it comes back alone.
    if (wrapped_ && rule.op == "all" && rule.children.size() == 1) return std::move(rule.children.front());
    return rule;
}

ConditionNodePtr ConditionTree::toNode(const rules::Condition& rule, int depth, std::uint64_t* counter) {
    std::uint64_t ownCounter = 0;
    if (counter == nullptr) counter = &ownCounter;
    // Counted before the test, so the 128th node passes and the 129th throws. The recursive calls
    // share the counter, which therefore spans the whole tree and not one branch.
    if (++*counter > maxRuleNodes || depth > maxRuleDepth) {
        throw std::invalid_argument("A rule may have at most 128 conditions and six levels.");
    }
    auto node = std::make_shared<ConditionNode>();
    node->condition = makeCondition(rule.field, rule.op, rule.value);
    node->children.reserve(rule.children.size());
    for (const rules::Condition& child : rule.children) node->children.push_back(toNode(child, depth + 1, counter));
    return node;
}

rules::Condition ConditionTree::toCondition(const ConditionNode& node) {
    rules::Condition rule = makeCondition(node.condition.field, node.condition.op, node.condition.value);
    rule.children.reserve(node.children.size());
    for (const ConditionNodePtr& child : node.children) rule.children.push_back(toCondition(*child));
    return rule;
}

std::uint64_t ConditionTree::countNodes(const ConditionNode& node) {
    std::uint64_t count = 1;
    for (const ConditionNodePtr& child : node.children) count += countNodes(*child);
    return count;
}

bool ConditionTree::canAddCondition(int depth) const {
    return depth < maxRuleDepth && countNodes(*root_) < maxRuleNodes;
}

bool ConditionTree::canAddGroup(int depth) const {
    // A parent at depth 4 puts the new group at 5 and its condition at 6, the deepest toNode
    // accepts. 126 nodes leave room for both, 127 only for a single condition.
    return depth < maxRuleDepth - 1 && countNodes(*root_) + 2 <= maxRuleNodes;
}

// `depth` must be that of `group`, since it is not looked up in the tree.
bool ConditionTree::addCondition(const ConditionNodePtr& group, int depth) {
    if (!group || !canAddCondition(depth)) return false;
    group->children.push_back(toNode(defaultCondition(), 0, nullptr));
    return true;
}

bool ConditionTree::addGroup(const ConditionNodePtr& group, int depth) {
    if (!group || !canAddGroup(depth)) return false;
    group->children.push_back(toNode(rules::Condition("all", {defaultCondition()}), 0, nullptr));
    return true;
}

bool ConditionTree::removeNode(const ConditionNodePtr& parent, const ConditionNodePtr& node) {
    if (!parent) return false;
    const auto before = parent->children.size();
    // Compares pointers, so a sibling with equal contents stays.
    std::erase(parent->children, node);
    return parent->children.size() != before;
}

}  // namespace pole::invoice::designer
