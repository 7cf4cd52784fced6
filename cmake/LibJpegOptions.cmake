# cmake -P LibJpegOptions.cmake, in libjpeg-turbo's source folder: turns off the decoder's options that our
# programs never ask for (output scaling, colour quantization, the fast and floating-point inverse DCTs,
# merged upsampling), so that none of their code and SIMD is linked. Decoding at full size with the
# default accurate DCT and smooth upsampling, all that widgets/Jpeg.cpp does, gives the same pixels.
file(READ jmorecfg.h text)
string(REGEX REPLACE
  "#define (DCT_IFAST|DCT_FLOAT|IDCT_SCALING|UPSAMPLE_MERGING|QUANT_1PASS|QUANT_2PASS)_SUPPORTED"
  "#undef \\1_SUPPORTED" text "${text}")
file(WRITE jmorecfg.h "${text}")
