#pragma once
#include "core/ReportDefinition.h"

namespace ly {

// The purchase lists narrow by the same terms as the reports.
using WhereTerms = ReportTerms;

} // namespace ly
