#pragma once
// /metrics: the station's figures in the Prometheus text format (0.0.4),
// from the status object of /api/status and the message counts.
#include <string>

#include "outlets/json_text.h"
#include "web/message_history.h"

namespace veltrin {

std::string metricsText(const Json& status, const MessageHistory::Counts& counts);

// A label value with \, " and line ends escaped.
std::string metricLabelValue(const std::string& value);

}  // namespace veltrin
