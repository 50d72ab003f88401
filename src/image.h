// The one image of a run: a grid of colours loaded from a text file,
// read and written pixel by pixel, and shown as text.
#pragma once

// The grid's capacity; the header of a larger image is refused.
inline constexpr int MAXROWS = 100;
inline constexpr int MAXCOLS = 100;

// The answer of read_pixel and write_pixel outside the image, and of a
// failed load.
inline constexpr int OUTSIDE = -1;

int init_image(const char *filename);
int read_pixel(int x, int y);
int write_pixel(int x, int y, int color);
void display_image();
