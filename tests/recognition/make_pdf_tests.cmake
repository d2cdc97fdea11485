# folivex --make-pdf with recognition on pages drawn from known text, and its refusals; no
# display. The recognition cases take a few seconds of the engine per page.
set(cases japanese_horizontal japanese_vertical japanese_at_the_edges japanese_mixed
          japanese_vertical_mixed japanese_horizontal_ruby japanese_vertical_ruby english
          unreadable_page missing_language gap damaged_page)
foreach(case IN LISTS cases)
  add_test(NAME make_pdf.${case}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/make_pdf_test.py $<TARGET_FILE:folivex> ${case})
  set_tests_properties(make_pdf.${case} PROPERTIES ENVIRONMENT "${FOLIVEX_TEST_ENV}" TIMEOUT 600)
endforeach()
