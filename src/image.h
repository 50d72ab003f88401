// The one image of a run: a grid of colours loaded from a text file,
// read and written pixel by pixel, and shown as text.
#pragma once

// The grid's capacity; the header of a larger image is refused.
inline constexpr int MAXROWS = 100;
inline constexpr int MAXCOLS = 100;

// The answer of read_pixel and write_pixel outside the image.
inline constexpr int OUTSIDE = -1;

// The answer of init_image when the image could not be loaded.
inline constexpr int LOAD_FAILED = -1;

// Load the image from the named file, writing what is wrong with it to
// the standard error stream. Returns 0 when the image was loaded, with
// missing rows or columns made good, and LOAD_FAILED when the file
// cannot be opened or read, has no header line, or gives dimensions
// that are negative, above the grid's capacity or beyond an int. After
// a refused load the store holds no image (0 x 0), whatever it held
// before, so the other functions see an empty image.
int init_image(const char *filename);

// Return the colour at row x, column y, or OUTSIDE when that position is
// not in the image. This function can't fail.
int read_pixel(int x, int y);

// Store color at row x, column y and return it; outside the image store
// nothing and return OUTSIDE. Any int is stored as it is. This function
// can't fail.
int write_pixel(int x, int y, int color);

// Write the dimensions and then every row, its index right-aligned in
// three characters and its pixels without separators, to standard
// output: the dimensions line alone for an empty image. This function
// can't fail.
void display_image();

// Store the number of rows of the image in *p_rows and of columns in
// *p_columns: 0 and 0 before any load and after a refused one. This
// function can't fail.
void image_size(int *p_rows, int *p_columns);
