#pragma once
// Decoder of the LZW streams that compressed ('c') packets carry: a header
// byte choosing the dictionary size (512 << k codes), a clear code (256), an
// end code equal to the next free code, and adjusted-binary codes of w or
// w + 1 bits. Only decodes; nothing in the system compresses. One object
// decodes one stream, on the thread that reads the packet.

#include <cstdint>

class TLwzAbCompressor {
public:
    /// input: inputSize bytes that may be read; output: outputLimit bytes
    /// that may be written (the caller's packet buffer). Neither is owned.
    TLwzAbCompressor(uint16_t inputSize, const uint8_t* input, uint8_t* output, uint16_t outputLimit);
    ~TLwzAbCompressor();
    TLwzAbCompressor(const TLwzAbCompressor&) = delete;
    TLwzAbCompressor& operator=(const TLwzAbCompressor&) = delete;

    /// The next input byte (0 to 255), or -1 at the end of the input.
    int32_t iReadByte();
    /// Stores a byte at the write position and advances; at the output limit
    /// nothing is written and the decoding fails.
    void vWriteByte(uint8_t byte);
    /// Decodes the whole stream; true when the end code was reached. False
    /// for a missing or bad header, input ending before the end code, a code
    /// naming no string, a prefix chain that does not end, or output beyond
    /// the limit. Never raises; output written before a failure stays.
    bool bDecode();

    /// Bytes written so far.
    uint16_t iGetOutputCount() const { return m_outputCount; }

private:
    const uint8_t* m_input;
    uint8_t* m_output;
    uint16_t m_readPos = 0;
    uint16_t m_writePos = 0;
    uint16_t m_inputSize;
    uint16_t m_outputCount = 0;
    uint16_t m_outputLimit;
    bool m_outputOverflow = false;
};
