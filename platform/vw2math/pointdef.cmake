# Point-defined 2D curve kinds and the 2D NURBS (paths relative to this folder).
list(APPEND VW2MATH_SOURCES
)
list(APPEND VW2MATH_TEST_SOURCES
)
