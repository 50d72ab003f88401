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

int init_image(const char *filename);
int read_pixel(int x, int y);
int write_pixel(int x, int y, int color);
void display_image();
void image_size(int *p_rows, int *p_columns);
