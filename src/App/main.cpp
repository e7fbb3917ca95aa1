#include "App/EntryCommand.h"
#include "App/ui/Startup.h"
#include "Devices/PortProbe.h"
#include "Platform/TermiosSerialPort.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const pole::EntryCommand command = pole::parseEntryCommand(std::vector<std::string>(argv, argv + argc));
    if (command.branch == pole::EntryCommand::Branch::PortProbe) {
        if (!command.probePort) return 1;
        return pole::probeExitStatus(
            pole::probeSerialPort(*pole::platform::systemSerialPorts(), *command.probePort, command.probeBaudRate));
    }
    return pole::startApplication(argc, argv);
}
