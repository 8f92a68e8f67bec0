/*
 * Fills the head of a request after zeroing the whole block, so the payload and unused credential
 * bytes go out as zeros; selector and index keep only their low byte, so 257 becomes 1.
 */
#include "protocol/request_block.h"

#include "model/text_field.h"

#include <cstring>

namespace relvo {

TRequestBlock makeRequest(std::uint8_t command, std::string_view userName, std::string_view password, int selector,
                          int index)
{
    TRequestBlock block;
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    block.command = command;
    setText(block.userName, userName);
    setText(block.password, password);
    block.selector = static_cast<std::uint8_t>(selector);
    block.index = static_cast<std::uint8_t>(index);
    return block;
}

} // namespace relvo
