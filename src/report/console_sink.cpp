/*
 * Prints each log line plainly to the console, ignoring its colour.
 */
#include "platform/console.h"
#include "report/message_sink.h"

void ConsoleSink::AddLogLine(std::string_view text, LogColour) { PrintLine(out_, text); }
