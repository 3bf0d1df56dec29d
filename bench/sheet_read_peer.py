# The peer readers bench_sheet_read compares with: reads every cell of the
# first worksheet and prints the row count. Debian's python3-openpyxl (read-only
# mode) for .xlsx, python3-xlrd for .xls.
import sys

kind, path = sys.argv[1], sys.argv[2]
rows = 0
cells = 0
if kind == "openpyxl":
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True, data_only=True)
    for row in book.worksheets[0].iter_rows(values_only=True):
        rows += 1
        cells += sum(1 for v in row if v is not None)
elif kind == "xlrd":
    import xlrd
    book = xlrd.open_workbook(path, on_demand=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        rows += 1
        cells += sum(1 for v in sheet.row_values(r) if v != "")
else:
    sys.exit("unknown reader " + kind)
print(rows, cells)
