// The template databases of the data tests, shared with the point-of-sale tests.
#include "data/TemplateDb.cpp"
