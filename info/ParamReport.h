#pragma once
// The parameter data as the "Parameter Data" panel reports it: every value of the scenario's rule
// parameters, section by section, in plain text with tab-separated entries and "\r\n" line ends.

#include <string>

class Pdata;

// Each section ends with an empty line; two to four entries share a line, separated by tabs.
std::string ParameterReport(const Pdata &pdata);
