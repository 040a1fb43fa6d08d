# Analytic and composite 2D curve kinds (paths relative to this folder).
list(APPEND VW2MATH_SOURCES
)
list(APPEND VW2MATH_TEST_SOURCES
)
