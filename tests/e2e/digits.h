/* Reads a number that the benchmark's bitmap font shows, from which pixels of the screen under it
 * are white (xprobe digits on an X display, shotprobe digits on a screenshot). */
#ifndef DIGITS_H
#define DIGITS_H

/* kDigitRows rows of kDigitsWidth pixels from the first glyph's cell on hold the number. */
enum { kDigitRows = 17, kMostDigits = 10, kDigitsWidth = kMostDigits * 14 + 16 };

/* ink[digit][row][column]: 1 where the digit's glyph in the font picture FONT (an uncompressed
 * 32-bit TGA) is opaque white. Returns 0, with a message, when the font cannot be read. */
int LoadDigitInk(const char* font, unsigned char ink[10][kDigitRows][32]);

/* Prints the digits that white (1 where the screen is white) shows, or an empty line. */
void PrintDigits(const unsigned char ink[10][kDigitRows][32], const unsigned char white[kDigitRows][kDigitsWidth]);

#endif
