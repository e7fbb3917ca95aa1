/*
 * Checks the condition tree behind the rule builder and the text helpers that decide what a
 * condition offers, all without a window. The tree tests build rules with flat and nested, open
 * them in a ConditionTree, edit it through its nodes and compare the rule that condition() gives
 * back. The text tests hand single conditions to the choosing functions and compare the changed
 * condition or the offered list. Each table case starts from its own rule or condition, so cases
 * can be added or reordered freely.
 */
#include "Invoice/designer/ConditionBuilder.h"
#include "Invoice/designer/ConditionBuilderText.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pole::invoice::designer;
using pole::invoice::rules::Condition;
using pole::invoice::rules::findField;
using norv::test::refusalOf;

// The tree and the rule validator must refuse with this same text, whether the node count or the
// depth is exceeded. The 128 counts groups as well as leaves, and the levels count from a root at
// depth 0, so a leaf at depth 6 still fits.
const std::string limitMessage = "A rule may have at most 128 conditions and six levels.";

// The defaults form one complete number comparison, so tests about shape can call leaf() bare and
// tests about text name what matters to them.
Condition leaf(const std::string& field = "height", const std::string& op = "at-least", const std::string& value = "40") {
    return makeCondition(field, op, value);
}

// An "all" group holding `leaves` leaves: leaves + 1 nodes.
Condition flat(int leaves) {
    return Condition("all", std::vector<Condition>(static_cast<std::size_t>(leaves), leaf()));
}

// Groups nested so that the innermost one lies at `depth`, holding `leaves`
// leaves at depth + 1.
Condition nested(int depth, int leaves = 0) {
    // The innermost group is "all" and each wrapper "any". For example, nested(5, 1) starts as a
    // group with one leaf and is wrapped five times, which puts that group at depth 5 and its leaf
    // at depth 6, seven nodes together.
    Condition inner = flat(leaves);
    for (int level = 0; level < depth; ++level) inner = Condition("any", {inner});
    return inner;
}

// The group at `depth` along the first children.
ConditionNodePtr groupAt(const ConditionTree& tree, int depth) {
    // Needs a group as first child on every step, as the rules from nested have, because front()
    // on an empty list is undefined. The result is a node of the tree itself, so an edit made
    // through it changes what condition() returns.
    ConditionNodePtr node = tree.root();
    for (int level = 0; level < depth; ++level) node = node->children.front();
    return node;
}

// The same group in the rule the tree gives back.
Condition groupIn(const Condition& rule, int depth) {
    // Takes the same path as groupAt, but through the finished rule, so a check made here also
    // covers how the tree writes its nodes out.
    return depth == 0 ? rule : groupIn(rule.children.front(), depth - 1);
}

// The nodes of a rule, the root included.
std::uint64_t nodesOf(const Condition& rule) {
    std::uint64_t count = 1;
    for (const Condition& child : rule.children) count += nodesOf(child);
    return count;
}

TEST(ConditionTreeTest, OpensRulesUpToTheLimitsAndRefusesBeyond) {
    struct Case {
        const char* what;
        Condition rule;
        std::string refusal;
    };
    // Each limit is tried on both sides while the other stays far off. The flat rules go from 128
    // to 129 nodes at depth 1, and the nested ones go from depth 6 to 7 with at most eight nodes.
    const std::vector<Case> cases{
        {"128 nodes", flat(127), "(no error)"},
        {"129 nodes", flat(128), limitMessage},
        {"a leaf at depth 6", nested(5, 1), "(no error)"},
        {"a group at depth 6", nested(6), "(no error)"},
        {"a leaf at depth 7", nested(6, 1), limitMessage},
        {"a single leaf wrapped to depth 1", leaf(), "(no error)"},
    };
    for (const Case& c : cases) {
        // Opening alone must refuse, since the tree is built and dropped without an edit. Where
        // nothing is thrown, refusalOf gives "(no error)", so accepted and refused rules share one
        // comparison.
        EXPECT_EQ(refusalOf<std::invalid_argument>([&] { ConditionTree tree(c.rule); }), c.refusal) << c.what;
        // The rule validator draws the same line.
        if (c.refusal == limitMessage) {
            EXPECT_EQ(refusalOf<std::invalid_argument>([&] { c.rule.validate(); }), c.refusal) << c.what;
        }
    }
    // A rule exactly at the limit must also come back whole: one group and 127 leaves.
    EXPECT_EQ(nodesOf(ConditionTree(flat(127)).condition()), 128u);
}

TEST(ConditionTreeTest, GivesBackWhatItWasGivenAndUnwrapsOnlyAWrappedSingleLeaf) {
    struct Case {
        const char* what;
        Condition rule;
        void (*change)(ConditionTree&);
        Condition expected;
    };
    // Captures nothing, as a lambda must to convert to the plain function pointer in Case::change.
    const auto none = [](ConditionTree&) {};
    // The root of a tree is a group, so a lone leaf is wrapped in an "all" group on opening and
    // unwrapped again by condition(). Unwrapping needs a wrapper the tree made itself that is
    // still "all" and still holds one leaf. A group that was given with one leaf stays a group,
    // and so does a wrapper that was turned into "any", got a second leaf or lost its only one.
    const std::vector<Case> cases{
        {"empty all group", Condition("all", {}), none, Condition("all", {})},
        {"empty any group", Condition("any", {}), none, Condition("any", {})},
        {"single leaf", leaf(), none, leaf()},
        {"leaf with an empty op", makeCondition("pole", "", "x"), none, makeCondition("pole", "", "x")},
        {"group with one leaf stays a group", Condition("all", {leaf()}), none, Condition("all", {leaf()})},
        {"nested tree", Condition("none", {leaf(), Condition("any", {leaf("pole", "contains", "A")})}), none,
         Condition("none", {leaf(), Condition("any", {leaf("pole", "contains", "A")})})},
        {"single leaf and a second condition", leaf(),
         [](ConditionTree& tree) { tree.addCondition(tree.root(), 0); },
         Condition("all", {leaf(), makeCondition("methods", "has", "Visual")})},
        {"single leaf whose group became any", leaf(),
         [](ConditionTree& tree) { tree.root()->condition.op = "any"; }, Condition("any", {leaf()})},
        {"single leaf removed", leaf(),
         [](ConditionTree& tree) { tree.removeNode(tree.root(), tree.root()->children.front()); },
         Condition("all", {})},
        {"edited value of a wrapped leaf", leaf(),
         [](ConditionTree& tree) { tree.root()->children.front()->condition.value = "45"; }, leaf("height", "at-least", "45")},
    };
    for (const Case& c : cases) {
        ConditionTree tree(c.rule);
        c.change(tree);
        EXPECT_EQ(tree.condition(), c.expected) << c.what;
        // Children belong in the node's own list. The Condition inside the root node stays
        // childless even after condition() has built the full rule, so there is no second list
        // that could disagree with the first.
        EXPECT_TRUE(tree.root()->condition.children.empty()) << c.what;
    }
}

TEST(ConditionTreeTest, TreeEditsKeepTheLimits) {
    struct Case {
        const char* what;
        Condition rule;
        int groupDepth;  // the group the edit runs on
        bool condition;  // a condition can be added
        bool group;      // a group can be added
    };
    // A new group brings one condition with it, so it needs two free nodes and two free levels.
    // From 126 nodes it ends at 128; from 127 it would end at 129 and is refused, while a lone
    // condition still fits. Added to a group at depth 4, the new group lies at depth 5 and its
    // condition at 6; from depth 5 that condition would land at 7.
    const std::vector<Case> cases{
        {"126 nodes", flat(125), 0, true, true},
        {"127 nodes", flat(126), 0, true, false},
        {"128 nodes", flat(127), 0, false, false},
        {"group at depth 4", nested(4), 4, true, true},
        {"group at depth 5", nested(5), 5, true, false},
        {"group at depth 6", nested(6), 6, false, false},
    };
    for (const Case& c : cases) {
        {
            ConditionTree tree(c.rule);
            const auto before = nodesOf(tree.condition());
            EXPECT_EQ(tree.canAddCondition(c.groupDepth), c.condition) << c.what;
            EXPECT_EQ(tree.addCondition(groupAt(tree, c.groupDepth), c.groupDepth), c.condition) << c.what;
            // A refused edit must leave the tree as it was, so the count is compared in both
            // outcomes.
            EXPECT_EQ(nodesOf(tree.condition()), before + (c.condition ? 1 : 0)) << c.what;
            if (c.condition) {
                EXPECT_EQ(groupIn(tree.condition(), c.groupDepth).children.back(),
                          makeCondition("methods", "has", "Visual"))
                    << c.what;
            }
            EXPECT_NO_THROW(tree.condition().validate()) << c.what;
        }
        {
            // The second edit needs a fresh tree. In the one above, the 126 nodes have already
            // become 127, and the group expected to fit would be refused.
            ConditionTree tree(c.rule);
            const auto before = nodesOf(tree.condition());
            EXPECT_EQ(tree.canAddGroup(c.groupDepth), c.group) << c.what;
            EXPECT_EQ(tree.addGroup(groupAt(tree, c.groupDepth), c.groupDepth), c.group) << c.what;
            EXPECT_EQ(nodesOf(tree.condition()), before + (c.group ? 2 : 0)) << c.what;
            if (c.group) {
                EXPECT_EQ(groupIn(tree.condition(), c.groupDepth).children.back(),
                          Condition("all", {makeCondition("methods", "has", "Visual")}))
                    << c.what;
            }
            // What the edits allow, the validator accepts.
            EXPECT_NO_THROW(tree.condition().validate()) << c.what;
        }
    }
}

TEST(ConditionTreeTest, RemovingAGroupTakesItsSubtreeAndTheRootStays) {
    // Seven nodes: the root, its two leaves, the "any" group with its leaf, and the "none" group
    // with its leaf. Removing the "any" group takes four of them and leaves three.
    ConditionTree tree(Condition("all", {leaf(), Condition("any", {leaf(), Condition("none", {leaf()})}), leaf("pole", "present", "")}));
    ASSERT_EQ(nodesOf(tree.condition()), 7u);
    // Kept in a variable because after the removal children[1] is the "pole" leaf, and the
    // repeated removal below must name the node that is gone.
    const ConditionNodePtr group = tree.root()->children[1];
    EXPECT_TRUE(tree.removeNode(tree.root(), group));
    EXPECT_EQ(tree.condition(), Condition("all", {leaf(), leaf("pole", "present", "")}));
    EXPECT_FALSE(tree.removeNode(tree.root(), group)) << "already gone";
    EXPECT_FALSE(tree.removeNode(nullptr, tree.root())) << "the root has no parent";
    EXPECT_EQ(nodesOf(tree.condition()), 3u);
}

TEST(ConditionTreeTest, MakeConditionTakesFieldThenComparisonThenValue) {
    // All three arguments are strings, so a swapped pair would still compile. Three different
    // values, compared member by member, bring such a swap to light.
    const Condition made = makeCondition("disposition", "equals", "REJECT");
    EXPECT_EQ(made.op, "equals");
    EXPECT_EQ(made.field, "disposition");
    EXPECT_EQ(made.value, "REJECT");
    EXPECT_TRUE(made.children.empty());
}

TEST(ConditionTextTest, LabelsAndGroupDescriptions) {
    // The last pair shows the fallback: an operator that is not known gets the label of
    // "contains".
    const std::vector<std::pair<std::string, std::string>> labels{
        {"present", "has a value"},  {"missing", "is blank"},   {"equals", "is equal to"},
        {"not-equal", "is not equal to"}, {"greater", "is greater than"}, {"at-least", "is at least"},
        {"less", "is less than"},    {"at-most", "is at most"}, {"has", "includes"},
        {"contains", "contains"},    {"whatever", "contains"},
    };
    for (const auto& [op, label] : labels) EXPECT_EQ(comparisonLabel(op), label) << op;

    struct Case {
        std::string op;
        bool empty;
        std::string text;
    };
    // What an empty group matches follows from its kind. With nothing to fail, "all" and "none"
    // match each record, and with nothing to succeed, "any" matches no record.
    const std::vector<Case> groups{
        {"all", true, "All conditions must match (AND). Empty group: all records match."},
        {"any", true, "At least one condition must match (OR). Empty group: no records match."},
        {"none", true, "None of these conditions may match (NOT / OR). Empty group: all records match."},
        {"all", false, "All conditions must match (AND)."},
        {"any", false, "At least one condition must match (OR)."},
        {"none", false, "None of these conditions may match (NOT / OR)."},
    };
    for (const Case& c : groups) EXPECT_EQ(groupDescription(c.op, c.empty), c.text) << c.op;
    EXPECT_EQ(groupKindIndex("all"), 0);
    EXPECT_EQ(groupKindIndex("any"), 1);
    // An operator other than "all" and "any" counts as "none", at index 2. An index outside the
    // list, such as the -1 of a combo box without a selection, likewise turns into "none".
    EXPECT_EQ(groupKindIndex("odd"), 2);
    EXPECT_EQ(groupKindOp(-1), "none");
}

TEST(ConditionTextTest, ChoosingFieldsAndComparisons) {
    struct Case {
        const char* what;
        Condition before;
        std::string field;  // chosen field, or empty
        std::string op;     // chosen comparison, or empty
        Condition after;
    };
    // A new field drops the old value and keeps the comparison only if the new field offers it.
    // "not-equal" survives the move from height to reading1, but "at-least" becomes "has" on a
    // list field and "greater" becomes "equals" on a text field. A new comparison keeps the value
    // unless it is "present" or "missing", which take none.
    const std::vector<Case> cases{
        {"another field keeps an offered comparison", leaf("height", "not-equal", "4"), "reading1", "",
         leaf("reading1", "not-equal", "")},
        {"a list field takes includes", leaf("height", "at-least", "4"), "construction", "",
         leaf("construction", "has", "")},
        {"a text field takes is equal to", leaf("height", "greater", "4"), "disposition", "",
         leaf("disposition", "equals", "")},
        {"presence empties the value", leaf("height", "at-least", "4"), "", "present", leaf("height", "present", "")},
        {"missing empties the value", leaf("pole", "contains", "A"), "", "missing", leaf("pole", "missing", "")},
        {"other comparisons keep it", leaf("height", "at-least", "4"), "", "less", leaf("height", "less", "4")},
        {"equals to contains keeps it", leaf("disposition", "equals", "REJECT"), "", "contains",
         leaf("disposition", "contains", "REJECT")},
    };
    for (const Case& c : cases) {
        Condition edited = c.before;
        if (!c.field.empty()) chooseField(edited, findField(c.field));
        if (!c.op.empty()) chooseComparisonOp(edited, c.op);
        EXPECT_EQ(edited, c.after) << c.what;
    }

    // The last argument tells a first build from a later choice. On the first build an operator
    // the field does not offer is kept and nothing is selected (-1), so merely showing a rule does
    // not change it. Otherwise it is replaced by "has", entry 2 of the three offered.
    const ComparisonChoice kept = chooseComparison(findField("methods"), "equals", true);
    EXPECT_EQ(kept.op, "equals") << "the first build keeps what the rule holds";
    EXPECT_EQ(kept.selected, -1);
    EXPECT_EQ(kept.offered, (std::vector<std::string>{"present", "missing", "has"}));
    const ComparisonChoice fixed = chooseComparison(findField("methods"), "equals", false);
    EXPECT_EQ(fixed.op, "has");
    EXPECT_EQ(fixed.selected, 2);
}

TEST(ConditionTextTest, ValueEditors) {
    using Kind = ValueEditorKind;
    struct Case {
        const char* what;
        Condition leaf;
        Kind kind;
        std::vector<std::string> labels;
        int selected;
    };
    // The comparison is looked at before the field: "present" and "missing" need no editor even on
    // a list field, and disposition gets its fixed choices for "equals" and "not-equal" but free
    // text for "contains", where part of a word is a fair value. A method outside the four known
    // ones is appended and selected, here at index 4, so that the rule's value is not lost. An
    // empty value selects nothing.
    const std::vector<Case> cases{
        {"presence", leaf("height", "present", ""), Kind::None, {}, -1},
        {"blank on a list", leaf("methods", "missing", ""), Kind::None, {}, -1},
        {"yes/no", leaf("estimated", "equals", "false"), Kind::Choice, {"Yes", "No"}, 1},
        {"methods", leaf("methods", "has", "Excavate"), Kind::Choice,
         {"Visual", "Sound & Bore", "Partial Excavate", "Excavate"}, 3},
        {"unknown method as a fifth entry", leaf("methods", "has", "Drone"), Kind::Choice,
         {"Visual", "Sound & Bore", "Partial Excavate", "Excavate", "Drone"}, 4},
        {"empty method", leaf("methods", "has", ""), Kind::Choice,
         {"Visual", "Sound & Bore", "Partial Excavate", "Excavate"}, -1},
        {"disposition equals", leaf("disposition", "equals", "REJECT"), Kind::Choice, {"None", "REJECT", "DANGER"}, 1},
        {"disposition not-equal", leaf("disposition", "not-equal", ""), Kind::Choice, {"None", "REJECT", "DANGER"}, -1},
        {"disposition contains", leaf("disposition", "contains", "REJ"), Kind::Text, {}, -1},
        {"number", leaf("height", "at-most", "40"), Kind::Number, {}, -1},
        {"legacy number", leaf("resistance_any", "greater", "1"), Kind::Number, {}, -1},
        {"text", leaf("pole", "equals", "P-1"), Kind::Text, {}, -1},
        {"construction list", leaf("construction", "has", "A1"), Kind::Text, {}, -1},
    };
    for (const Case& c : cases) {
        const ValueEditor editor = valueEditorFor(findField(c.leaf.field), c.leaf);
        EXPECT_EQ(editor.kind, c.kind) << c.what;
        std::vector<std::string> labels;
        for (const ValueChoice& choice : editor.choices) labels.push_back(choice.label);
        EXPECT_EQ(labels, c.labels) << c.what;
        EXPECT_EQ(editor.selected, c.selected) << c.what;
    }
    // Yes/no stores true and false, never the labels.
    const ValueEditor yesNo = valueEditorFor(findField("transformers"), leaf("transformers", "equals", ""));
    EXPECT_EQ(yesNo.choices, (std::vector<ValueChoice>{{"Yes", "true"}, {"No", "false"}}));
}

TEST(ConditionTextTest, TheLegacyFieldIsOfferedOnlyWhereItIsUsed) {
    const auto& catalog = pole::invoice::rules::fieldCatalog();
    const FieldChoices usual = fieldChoices(catalog, "height");
    EXPECT_EQ(usual.fields.size(), catalog.size());
    EXPECT_EQ(usual.fields[static_cast<std::size_t>(usual.selected)].key, "height");
    // The catalog itself lacks the legacy field. It is appended only for a condition that already
    // uses it, so its index equals the catalog's size.
    const FieldChoices legacy = fieldChoices(catalog, "resistance_any");
    ASSERT_EQ(legacy.fields.size(), catalog.size() + 1);
    EXPECT_EQ(legacy.fields.back().label, "Resistance (legacy compatible)");
    EXPECT_EQ(legacy.selected, static_cast<int>(catalog.size()));
    // An unknown key selects the first entry here, while fieldInfo throws for the same key. Code
    // that must not mistake a bad field for the first one has to ask fieldInfo.
    EXPECT_EQ(fieldChoices(catalog, "nonsense").selected, 0);
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { fieldInfo(catalog, "nonsense"); }),
              "Unknown invoice field: nonsense");
}

}  // namespace
