#pragma once
// The builders of the home page's top-level pages.

// Registers every top-level page that exists with Navigation::setPageBuilder;
// a label without a builder shows its placeholder. The root view calls
// this once before the home page is built.
void registerHomePages();
