// Evaluates formulas for the fixed-point oracle script. Reads batches from
// standard input, one command a line:
//   batch                      starts a new run (records, variables, memories)
//   fields <key>...            the numeric fields every record holds
//   record <id> <v>...         one record: hundredths per field, "-" for blank
//   variable <name> <text>     a design variable
//   formula <index|-> <text>   evaluates with that record (or none) as current
// and writes one line per formula: "ok <millionths>" or "<kind> <message>"
// with kind runtime, invalid or missing.

#include "InvoiceRules/Design.h"
#include "InvoiceRules/FieldCatalog.h"
#include "InvoiceRules/FormulaContext.h"

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace pole::invoice::rules;

struct Batch {
    Design design;
    std::vector<std::string> fields;
    std::vector<Source> records;
    SourceList list;
    std::unique_ptr<FormulaContext> context;
};

std::string rest(std::istringstream& line) {
    std::string text;
    std::getline(line >> std::ws, text);
    return text;
}

std::string evaluate(Batch& batch, const std::string& where, const std::string& text) {
    if (!batch.context) {
        for (const Source& record : batch.records) batch.list.push_back(&record);
        batch.context = std::make_unique<FormulaContext>(batch.design, batch.list);
    }
    const Source* current = where == "-" ? nullptr : &batch.records.at(std::stoul(where));
    try {
        return "ok " + std::to_string(batch.context->calculate(text, batch.list, current));
    } catch (const MissingOperand& e) {
        return std::string("missing ") + e.what();
    } catch (const std::invalid_argument& e) {
        return std::string("invalid ") + e.what();
    } catch (const std::runtime_error& e) {
        return std::string("runtime ") + e.what();
    }
}

}  // namespace

int main() {
    auto batch = std::make_unique<Batch>();
    std::string text;
    while (std::getline(std::cin, text)) {
        std::istringstream line(text);
        std::string command;
        line >> command;
        if (command == "batch") {
            batch = std::make_unique<Batch>();
        } else if (command == "fields") {
            for (std::string key; line >> key;) batch->fields.push_back(key);
        } else if (command == "record") {
            Source source;
            line >> source.id;
            for (const std::string& key : batch->fields) {
                std::string value;
                line >> value;
                FieldValue field;
                if (value != "-") {
                    field.text = value;
                    field.number = std::stoll(value);
                    field.present = true;
                }
                source.values.emplaceSlot(fieldSlot(key), key, field);
            }
            batch->records.push_back(std::move(source));
        } else if (command == "variable") {
            std::string name;
            line >> name;
            batch->design.variables.push_back({name, rest(line)});
        } else if (command == "formula") {
            std::string where;
            line >> where;
            std::cout << evaluate(*batch, where, rest(line)) << '\n';
        } else if (!command.empty()) {
            std::cerr << "unknown command: " << command << '\n';
            return 2;
        }
    }
    return 0;
}
