#pragma once

#include "InvoiceRules/Design.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pole::invoice::designer {

// The limits of one rule tree, the root included; the same as the rule
// validator's.
inline constexpr std::uint64_t maxRuleNodes = 128;
inline constexpr int maxRuleDepth = 6;

// A leaf comparing `field` by `op` with `value`, without children.
rules::Condition makeCondition(std::string field, std::string op, std::string value);

// The leaf a new entry of a group starts as.
rules::Condition defaultCondition();

bool isGroupOp(std::string_view op);

// One editable node of a rule. `condition` keeps the node's op, field and
// value; its own children list stays empty, the entries live in `children`.
// Shared between the tree and the views that edit the node.
struct ConditionNode {
    rules::Condition condition{"all", {}};
    std::vector<std::shared_ptr<ConditionNode>> children;
};
using ConditionNodePtr = std::shared_ptr<ConditionNode>;

// The tree of one rule while it is edited, kept within the rule limits.
// The root is always a group: a single condition is wrapped into an "all"
// group and comes back alone as long as that group still holds just it.
class ConditionTree {
public:
    // Throws std::invalid_argument "A rule may have at most 128 conditions
    // and six levels." for a rule beyond the limits.
    explicit ConditionTree(rules::Condition rule);

    const ConditionNodePtr& root() const { return root_; }
    // The edited rule (see the class comment for a wrapped one).
    rules::Condition condition() const;

    // Whether a condition (one node) or a group with its first condition
    // (two nodes) still fits into a group at `depth`.
    bool canAddCondition(int depth) const;
    bool canAddGroup(int depth) const;

    // The tree edits; each answers whether it changed the tree and refuses
    // silently what breaks a limit. The root (no parent) is never removed.
    bool addCondition(const ConditionNodePtr& group, int depth);
    bool addGroup(const ConditionNodePtr& group, int depth);
    bool removeNode(const ConditionNodePtr& parent, const ConditionNodePtr& node);

private:
    static rules::Condition toCondition(const ConditionNode& node);
    static std::uint64_t countNodes(const ConditionNode& node);

    // Depth first, counting every node into `counter` (a fresh count when
    // null); refuses the first node past 128 or deeper than 6.
    static ConditionNodePtr toNode(const rules::Condition& rule, int depth, std::uint64_t* counter);

    ConditionNodePtr root_;
    bool wrapped_ = false;
};

}  // namespace pole::invoice::designer
