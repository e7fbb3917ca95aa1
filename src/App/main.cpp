#include "App/EntryCommand.h"
#include "App/ui/Startup.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const pole::EntryCommand command = pole::parseEntryCommand(std::vector<std::string>(argv, argv + argc));
    if (command.branch == pole::EntryCommand::Branch::PortProbe) {
        // No receiver can be probed in this build: "nothing found".
        return 1;
    }
    return pole::startApplication(argc, argv);
}
