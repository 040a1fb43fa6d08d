// Random type numbers.
#pragma once

// A fresh whole number in [1e11, 1e12), drawn uniformly from the system's random source: the form
// of attribute type numbers, which identify types across documents and libraries.
double RandNumber();
